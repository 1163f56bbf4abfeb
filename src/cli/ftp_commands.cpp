#include "cli/ftp_commands.h"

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
#include "platform/paths.h"
#include "session/front_end_setup.h"
#include "session/plain_ftp.h"
#include "store/direction.h"

namespace nubexa::cli {

namespace {

struct FtpTransferArgs {
    std::string url;
    std::string localFile;
    std::string limitRate;
    int connections = 1;         // --connections
    bool sslRequired = false;    // --ssl-reqd
    bool sslTried = false;       // --ssl
    std::string caFile;          // --cacert
    bool passwordStdin = false;  // --password-stdin
    bool netrc = false;          // --netrc: ~/.netrc
    std::string netrcFile;       // --netrc-file
};

// curl's choices: ftps:// is implicit TLS; --ssl-reqd asks with AUTH TLS and never falls back,
// --ssl falls back to clear text only when the server refuses AUTH.
PlainFtpSecurity securityOf(const FtpTransferArgs& args, const FtpUrl& url) {
    if (url.implicitTls)
        return PlainFtpSecurity::kImplicitTls;
    if (args.sslRequired)
        return PlainFtpSecurity::kTlsRequired;
    if (args.sslTried)
        return PlainFtpSecurity::kTlsIfOffered;
    return PlainFtpSecurity::kClear;
}

void printStats(const PlainFtpStats& stats) {
    std::printf(
        "stats bytes=%lld seconds=%.3f first_byte_ms=%.3f progress_writes=%d "
        "progress_ms=%.3f\n",
        static_cast<long long>(stats.bytes), stats.seconds, stats.firstByteMs, stats.progressWrites,
        stats.progressMs);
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
std::string sizeProblemMessage(const PlainFtpSizeProblem& problem) {
    const std::string expected = std::to_string(problem.expected);
    if (problem.shorter)
        return say("the server ended the file at {} bytes, but it is {} bytes long",
                   "服务器在 {} 字节处结束了文件，但文件长 {} 字节",
                   {std::to_string(problem.received), expected});
    switch (problem.bound) {
        case PlainFtpSizeProblem::Bound::kLimit:
            return say("the server gives no size for the file and sent more than {} bytes: stopped",
                       "服务器未给出文件大小，且发送了超过 {} 字节：已停止", {expected});
        case PlainFtpSizeProblem::Bound::kSizeAnswer:
            return say("the server sent more than the {} bytes its SIZE answer gave: stopped",
                       "服务器发送的数据超过其 SIZE 回答的 {} 字节：已停止", {expected});
        case PlainFtpSizeProblem::Bound::kListed:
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

// The transfer's progress on a line of standard error, and the warning of a password sent in
// clear text (every time: the password went out readable, and the file comes so).
class ConsoleProgress : public PlainFtpListener {
public:
    explicit ConsoleProgress(const FtpUrl& url) : m_url(url) {}

    void progress(const PlainFtpProgress& now) override {
        m_line.show(now.percent, now.done, now.fileSize, now.speedKBps);
    }
    void signedInClear() override {
        complain(
            say("warning: {} refused encryption (AUTH TLS): the password and the file go "
                "in clear text",
                "警告：{} 拒绝加密（AUTH TLS）：密码和文件以明文传输", {m_url.owner()}));
    }
    void finish() { m_line.finish(); }

private:
    const FtpUrl& m_url;
    ProgressLine m_line;
};

class FtpTransfer {
public:
    FtpTransfer(const CliContext& context, const FtpTransferArgs& args, Direction direction)
        : m_context(context), m_args(args), m_direction(direction) {}

    int run();

private:
    // What the transfer came to, said on standard error; an exit code.
    int report(const FtpUrl& url, const PlainFtpResult& result) const;
    // The password from standard input or a netrc file, when asked to read it there; false
    // (said why) when it cannot be had.
    bool takeSignIn(FtpUrl& url) const;

    const CliContext& m_context;
    const FtpTransferArgs& m_args;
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
        quietEngineLog();

    g_interruptText =
        say("\nstopping: every task stays resumable (the same command continues it)\n",
            "\n正在停止：每个任务都可续传（再次运行同一命令即可继续）\n");
    ::signal(SIGINT, stopOnInterrupt);
    ::signal(SIGTERM, stopOnInterrupt);
    PlainFtpRequest request;
    request.direction = m_direction;
    request.host = url->host;
    request.port = url->port;
    request.user = url->user;
    request.password = url->password;
    request.directory = url->directory;
    request.fileName = url->fileName;
    request.owner = url->owner();
    request.localFile = m_local.string();
    request.maxBytesPerSecond = *rate;
    request.security = securityOf(m_args, *url);
    request.connections = m_args.connections;
    request.caFile = m_args.caFile;
    request.trace = m_context.verbose;
    request.databasePath = m_context.databasePath.empty() ? databasePath() : m_context.databasePath;
    ConsoleProgress progress(*url);
    MessageNotifier notifier;
    const PlainFtpResult result = transferPlainFtp(request, progress, notifier);
    progress.finish();
    const int exitCode = report(*url, result);
    if (m_context.stats)
        printStats(result.stats);
    return exitCode;
}

int FtpTransfer::report(const FtpUrl& url, const PlainFtpResult& result) const {
    using Outcome = PlainFtpResult::Outcome;
    switch (result.outcome) {
        case Outcome::kInsecure:
            complain(say("cannot sign in to {}: {}", "无法登录 {}：{}",
                         {url.owner(), result.securityProblem}));
            return kFailed;
        case Outcome::kUnreachable:
            complain(say("cannot reach {}:{} (the connection was refused or not answered)",
                         "无法连接 {}:{}（连接被拒绝或无应答）",
                         {url.host, std::to_string(url.port)}));
            return kFailed;
        case Outcome::kSignInRefused:
            complain(say("{} refused the sign-in: {}", "{} 拒绝登录：{}",
                         {url.owner(), firstLine(result.reply)}));
            return kFailed;
        case Outcome::kNoFolder:
            complain(say("no folder {} on {}", "{} 上没有文件夹 {}", {url.directory, url.owner()}));
            return kFailed;
        case Outcome::kLocalExists:
            complain(say("{} exists already; remove it or choose another name",
                         "{} 已存在；请删除它或换一个名字", {m_args.localFile}));
            return kFailed;
        case Outcome::kSizeProblem:
            complain(sizeProblemMessage(result.sizeProblem));
            return kFailed;
        case Outcome::kNoSuchFile:
            complain(say("the server has no file {}", "服务器上没有文件 {}",
                         {forTerminal(url.directory + "/" + url.fileName)}));
            return kFailed;
        case Outcome::kRefused:
            complain(say("the server refused the transfer: {}", "服务器拒绝了传输：{}",
                         {firstLine(result.reply)}));
            return kFailed;
        case Outcome::kUnfinished:
            complain(say("the transfer did not finish; run the same command again to continue it",
                         "传输未完成；再次运行同一命令即可继续"));
            return kFailed;
        case Outcome::kStopped:
            complain(say("the transfer stopped: its task was paused or deleted",
                         "传输已停止：其任务被暂停或删除"));
            return kFailed;
        case Outcome::kDone:
            break;
    }
    if (result.staged) {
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
    auto args = std::make_shared<FtpTransferArgs>();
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
    if (get)
        command
            ->add_option("--connections", args->connections,
                         "a big file (32 MiB or more) is fetched in byte ranges over this many "
                         "connections at once")
            ->check(CLI::Range(1, 10));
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
