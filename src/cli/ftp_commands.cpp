#include "cli/ftp_commands.h"

#include <ace/Log_Msg.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "cli/cli_context.h"
#include "cli/ftp_url.h"
#include "cli/message_notifier.h"
#include "cli/messages.h"
#include "cli/netrc.h"
#include "cli/password_prompt.h"
#include "cli/progress_line.h"
#include "cli/rate_text.h"
#include "cli/task_rows.h"
#include "ftp/ftp_client.h"
#include "platform/paths.h"
#include "store/direction.h"
#include "store/store_gate.h"
#include "transfer/row_progress.h"

namespace nubexa::cli {

namespace {

struct TransferArgs {
    std::string url;
    std::string localFile;
    std::string limitRate;
    bool sslRequired = false;    // --ssl-reqd
    bool sslTried = false;       // --ssl
    std::string caFile;          // --cacert
    bool passwordStdin = false;  // --password-stdin
    bool netrc = false;          // --netrc: ~/.netrc
    std::string netrcFile;       // --netrc-file
};

// curl's choices: ftps:// is implicit TLS; --ssl-reqd asks with AUTH TLS and never falls back,
// --ssl falls back to clear text only when the server refuses AUTH.
FtpTlsOptions tlsOf(const TransferArgs& args, const FtpUrl& url) {
    FtpTlsOptions tls;
    tls.caFile = args.caFile;
    if (url.implicitTls)
        tls.security = FtpSecurity::kImplicitTls;
    else if (args.sslRequired)
        tls.security = FtpSecurity::kTlsRequired;
    else if (args.sslTried)
        tls.security = FtpSecurity::kTlsIfOffered;
    return tls;
}

double millisecondsBetween(TransferStats::Clock::time_point from,
                           TransferStats::Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void printStats(const FTPClient& client) {
    const auto& stats = client.stats();
    const auto now = TransferStats::Clock::now();
    const auto start = stats.connectStarted.value_or(now);
    std::printf(
        "stats bytes=%lld seconds=%.3f first_byte_ms=%.3f progress_writes=%d "
        "progress_ms=%.3f\n",
        static_cast<long long>(stats.bytesMoved), millisecondsBetween(start, now) / 1000,
        stats.firstDataByte ? millisecondsBetween(start, *stats.firstDataByte) : -1.0,
        stats.progress.writes,
        std::chrono::duration<double, std::milli>(stats.progress.time).count());
    std::fflush(stdout);
}

// The first line of a server's reply, safe to print.
std::string firstLine(const std::string& reply) {
    return forTerminal(reply.substr(0, reply.find_first_of("\r\n")));
}

// The user's home folder, where ~/.netrc lives (not the data folder).
std::string userHome() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr ? entry->pw_dir : ".";
}

// What the server did when a download's data disagreed with the file's size.
std::string sizeProblemMessage(const SizeProblem& problem) {
    const std::string expected = std::to_string(problem.expected);
    if (problem.kind == SizeProblem::Kind::kShorter)
        return say("the server ended the file at {} bytes, but it is {} bytes long",
                   "服务器在 {} 字节处结束了文件，但文件长 {} 字节",
                   {std::to_string(problem.received), expected});
    switch (problem.bound) {
        case SizeProblem::Bound::kLimit:
            return say("the server gives no size for the file and sent more than {} bytes: stopped",
                       "服务器未给出文件大小，且发送了超过 {} 字节：已停止", {expected});
        case SizeProblem::Bound::kSizeAnswer:
            return say("the server sent more than the {} bytes its SIZE answer gave: stopped",
                       "服务器发送的数据超过其 SIZE 回答的 {} 字节：已停止", {expected});
        case SizeProblem::Bound::kListed:
            break;
    }
    return say("the server sent more than the file's {} bytes: stopped",
               "服务器发送的数据超过文件的 {} 字节：已停止", {expected});
}

// Ctrl-C ends the transfer where it is: the row keeps what was moved, and the same command
// continues it. Only async-signal-safe calls here.
std::string g_interruptText;  // made before the handler is installed

extern "C" void stopOnInterrupt(int) {
    const ssize_t ignored = ::write(STDERR_FILENO, g_interruptText.data(), g_interruptText.size());
    (void)ignored;
    ::_exit(kInterrupted);
}

class FtpTransfer {
public:
    FtpTransfer(const CliContext& context, const TransferArgs& args, Direction direction)
        : m_context(context), m_args(args), m_direction(direction) {}

    int run();

private:
    int transfer(const FtpUrl& url, StoreGate& gate, FTPClient& client);
    // The password from standard input or a netrc file, when asked to read it there; false
    // (said why) when it cannot be had.
    bool takeSignIn(FtpUrl& url) const;

    const CliContext& m_context;
    const TransferArgs& m_args;
    const Direction m_direction;
    std::filesystem::path m_local;
};

bool FtpTransfer::takeSignIn(FtpUrl& url) const {
    const bool fromNetrc = m_args.netrc || !m_args.netrcFile.empty();
    if ((m_args.passwordStdin || fromNetrc) && url.passwordGiven) {
        complain(say("the address holds a password already; give it only once",
                     "地址中已有密码；密码只需给出一次"));
        return false;
    }
    if (m_args.passwordStdin) {
        if (!url.userGiven) {
            complain(say("--password-stdin needs a user in the address (ftp://USER@HOST/...)",
                         "--password-stdin 需要地址中的用户名（ftp://USER@HOST/...）"));
            return false;
        }
        const auto password = readPassword(true, {});
        if (!password) {
            complain(say("no password on standard input", "标准输入中没有密码"));
            return false;
        }
        url.password = *password;
        return true;
    }
    if (!fromNetrc)
        return true;
    const std::string file = !m_args.netrcFile.empty() ? m_args.netrcFile : userHome() + "/.netrc";
    std::ifstream stream(file);
    const std::string text((std::istreambuf_iterator<char>(stream)),
                           std::istreambuf_iterator<char>());
    const auto login = findNetrcLogin(text, url.host, url.userGiven ? url.user : std::string());
    if (!stream.is_open() || !login) {
        complain(say("no login for {} in {}", "{} 中没有 {} 的登录信息", {url.host, file}));
        return false;
    }
    url.user = login->login;
    url.password = login->password;
    return true;
}

int FtpTransfer::run() {
    std::string error;
    auto url = parseFtpUrl(m_args.url, error);
    if (!url) {
        complain(error);
        return kUsage;
    }
    if (!takeSignIn(*url))
        return kUsage;
    const auto rate = parseRate(m_args.limitRate);
    if (!rate) {
        complain(say("bad --limit-rate: {} (a number of bytes per second, suffix K, M or G)",
                     "--limit-rate 无效：{}（每秒字节数，可加 K、M 或 G）", {m_args.limitRate}));
        return kUsage;
    }
    std::error_code fsError;
    m_local = std::filesystem::absolute(m_args.localFile, fsError);
    if (std::error_code ignored; std::filesystem::is_directory(m_local, ignored)) {
        complain(say("{} is a folder; give the file's name (e.g. {}/NAME)",
                     "{} 是文件夹；请给出文件名（例如 {}/NAME）",
                     {m_args.localFile, m_args.localFile}));
        return kFailed;
    }
    if (fsError || m_local.filename().empty() ||
        !std::filesystem::is_directory(m_local.parent_path(), fsError)) {
        complain(say("no such folder for {}", "{} 所在的文件夹不存在", {m_args.localFile}));
        return kFailed;
    }
    if (m_direction == Direction::kUpload && !std::filesystem::is_regular_file(m_local, fsError)) {
        complain(say("no such file: {}", "没有文件 {}", {m_args.localFile}));
        return kFailed;
    }
    if (!m_context.verbose)
        ACE_Log_Msg::instance()->priority_mask(0, ACE_Log_Msg::PROCESS);

    g_interruptText =
        say("\nstopping: every task stays resumable (the same command continues it)\n",
            "\n正在停止：每个任务都可续传（再次运行同一命令即可继续）\n");
    ::signal(SIGINT, stopOnInterrupt);
    ::signal(SIGTERM, stopOnInterrupt);
    StoreGate gate(m_context.databasePath.empty() ? databasePath() : m_context.databasePath);
    // bin.db is opened (and made) before the server is contacted, as in the client, where it
    // is open long before any transfer.
    gate.run([](LocalStore&) {});
    MessageNotifier notifier;
    FtpOptions options;
    options.maxBytesPerSecond = *rate;
    options.tls = tlsOf(m_args, *url);
    // Beside the bin.db in use: the data folder's memory of encrypted servers.
    options.tls.encryptedHosts =
        encryptedHostsIn(std::filesystem::path(gate.databasePath()).parent_path().string());
    if (!m_context.verbose)
        options.trace = nullptr;
    RowProgress rows(gate);
    FTPClient client(url->host, url->port, url->user, url->password, 0, rows, notifier, options);
    const int result = transfer(*url, gate, client);
    if (m_context.stats)
        printStats(client);
    return result;
}

int FtpTransfer::transfer(const FtpUrl& url, StoreGate& gate, FTPClient& client) {
    ProgressLine line;
    client.setProgressListener([&line](const TaskProgress& progress) { line.show(progress); });
    if (!client.FtpLogin()) {
        if (!client.securityProblem().empty()) {
            complain(say("cannot sign in to {}: {}", "无法登录 {}：{}",
                         {url.owner(), client.securityProblem()}));
        } else if (client.lastReply().empty()) {
            complain(say("cannot reach {}:{} (the connection was refused or not answered)",
                         "无法连接 {}:{}（连接被拒绝或无应答）",
                         {url.host, std::to_string(url.port)}));
        } else {
            complain(say("{} refused the sign-in: {}", "{} 拒绝登录：{}",
                         {url.owner(), firstLine(client.lastReply())}));
        }
        return kFailed;
    }
    // Every time: the password went out readable, and the file comes so.
    if (client.signedInClear()) {
        complain(
            say("warning: {} refused encryption (AUTH TLS): the password and the file go "
                "in clear text",
                "警告：{} 拒绝加密（AUTH TLS）：密码和文件以明文传输", {url.owner()}));
    }
    client.Syst();
    if (!url.directory.empty() && !client.ChangeDir(url.directory)) {
        complain(say("no folder {} on {}", "{} 上没有文件夹 {}", {url.directory, url.owner()}));
        client.Quit();
        return kFailed;
    }
    const std::string folder = m_local.parent_path().string();
    client.ChangeLocalDir(folder);

    TaskRows rows(gate);
    NewTaskRow key{url.owner(),   folder, m_local.filename().string(),
                   url.fileName,  0,      task_status::kRunning,
                   url.directory, "0"};
    TransferTask task;
    int result = 0;
    bool sizeRefused = false;
    if (m_direction == Direction::kDownload) {
        if (!rows.findUnfinished(key, ran_type::kDownload)) {
            if (std::filesystem::exists(m_local)) {
                complain(say("{} exists already; remove it or choose another name",
                             "{} 已存在；请删除它或换一个名字", {m_args.localFile}));
                client.Quit();
                return kFailed;
            }
            // In ASCII mode a server may refuse SIZE (its answer would depend on line ends).
            std::string typeReply;
            if (client.SendCommand("TYPE I\r\n"))
                client.ReadReply(typeReply);
            // Without a size the row takes the real one at the end of the data.
            const auto size = client.RemoteSize(url.fileName);
            // In binary mode a 550 to SIZE most often means there is no such file; some servers
            // refuse SIZE that way all the same, so only a RETR that fails too is taken as that.
            sizeRefused = !size && client.lastReply().rfind("550", 0) == 0;
            key.fileSize = size.value_or(0);
        }
        task = rows.startDownload(key);
        result = client.Download(task);
    } else {
        key.fileSize = static_cast<std::int64_t>(std::filesystem::file_size(m_local));
        task = rows.startUpload(key);
        result = client.Upload(task, nullptr);
    }
    line.finish();
    if (result <= 0) {
        rows.giveBack(task.id);
        const std::string reply = client.lastReply();
        const bool nothingMoved = rows.load(task.id).transferSize == 0;
        if (client.lastSizeProblem().kind != SizeProblem::Kind::kNone) {
            complain(sizeProblemMessage(client.lastSizeProblem()));
        } else if (m_direction == Direction::kDownload &&
                   (reply.rfind("550", 0) == 0 || (sizeRefused && nothingMoved))) {
            complain(say("the server has no file {}", "服务器上没有文件 {}",
                         {forTerminal(url.directory + "/" + url.fileName)}));
        } else if (!reply.empty() && reply[0] == '5') {
            complain(say("the server refused the transfer: {}", "服务器拒绝了传输：{}",
                         {firstLine(reply)}));
        } else {
            complain(say("the transfer did not finish; run the same command again to continue it",
                         "传输未完成；再次运行同一命令即可继续"));
        }
        return kFailed;
    }
    const StoredTask stored = rows.load(task.id);
    const bool complete = m_direction == Direction::kDownload
                              ? stored.transferSchedule == 100
                              : stored.status == task_status::kComplete;
    if (!complete) {
        complain(say("the transfer stopped: its task was paused or deleted",
                     "传输已停止：其任务被暂停或删除"));
        return kFailed;
    }
    // The service's file server keeps what it is sent aside until the web API registers it.
    if (m_direction == Direction::kUpload &&
        client.lastReply().find("staged") != std::string::npos) {
        std::printf("%s\n",
                    say("the server keeps the file staged, not on the disk: the disk takes "
                        "files through \"nubexa-cli put\"",
                        "文件暂存在服务器上，未进入网盘：网盘的文件请用 \"nubexa-cli put\" 上传")
                        .c_str());
    }
    return kDone;
}

void addTransferCommand(CLI::App& ftp, const CliContext& context, int& exitCode,
                        Direction direction) {
    auto args = std::make_shared<TransferArgs>();
    const bool get = direction == Direction::kDownload;
    CLI::App* command = ftp.add_subcommand(
        get ? "get" : "put",
        get ? "Download ftp://USER:PASS@HOST:PORT/PATH into LOCALFILE, continuing an "
              "interrupted run"
            : "Upload LOCALFILE to ftp://USER:PASS@HOST:PORT/PATH, continuing an interrupted run");
    if (get) {
        command->add_option("url", args->url, "ftp[s]://USER:PASS@HOST:PORT/PATH")->required();
        command->add_option("localfile", args->localFile, "where the file goes")->required();
    } else {
        command->add_option("localfile", args->localFile, "the file to send")->required();
        command->add_option("url", args->url, "ftp://USER:PASS@HOST:PORT/PATH")->required();
    }
    command->add_option("--limit-rate", args->limitRate,
                        "at most this many bytes per second (suffix K, M or G)");
    command->add_flag("--ssl-reqd", args->sslRequired,
                      "require TLS (AUTH TLS, protected data); ftps:// is implicit TLS");
    command->add_flag("--ssl", args->sslTried,
                      "try TLS; clear text only when the server refuses AUTH TLS");
    command->add_flag("--password-stdin", args->passwordStdin,
                      "read the password from one line of standard input (the address names "
                      "only the user), so that it never shows in the process list");
    command->add_flag("--netrc", args->netrc,
                      "take the user and password for the host from ~/.netrc");
    command->add_option("--netrc-file", args->netrcFile,
                        "take the user and password for the host from this netrc file");
    command->add_option("--cacert", args->caFile,
                        "verify the server's certificate against this authority (PEM) instead "
                        "of the system's");
    command->fallthrough();
    command->callback([&context, &exitCode, args, direction] {
        exitCode = FtpTransfer(context, *args, direction).run();
    });
}

}  // namespace

void addFtpCommands(CLI::App& app, const CliContext& context, int& exitCode) {
    CLI::App* ftp = app.add_subcommand("ftp", "File transfers with any FTP server");
    ftp->require_subcommand(1);
    ftp->fallthrough();
    addTransferCommand(*ftp, context, exitCode, Direction::kDownload);
    addTransferCommand(*ftp, context, exitCode, Direction::kUpload);
}

}  // namespace nubexa::cli
