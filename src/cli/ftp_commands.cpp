#include "cli/ftp_commands.h"

#include <ace/Log_Msg.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/cli_context.h"
#include "cli/ftp_url.h"
#include "cli/progress_line.h"
#include "cli/rate_text.h"
#include "cli/task_rows.h"
#include "ftp/ftp_client.h"
#include "platform/notifier.h"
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
    bool sslRequired = false;  // --ssl-reqd
    bool sslTried = false;     // --ssl
    std::string caFile;        // --cacert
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

class FtpTransfer {
public:
    FtpTransfer(const CliContext& context, const TransferArgs& args, Direction direction)
        : m_context(context), m_args(args), m_direction(direction) {}

    int run();

private:
    int transfer(const FtpUrl& url, StoreGate& gate, FTPClient& client);

    const CliContext& m_context;
    const TransferArgs& m_args;
    const Direction m_direction;
    std::filesystem::path m_local;
};

int FtpTransfer::run() {
    std::string error;
    const auto url = parseFtpUrl(m_args.url, error);
    if (!url) {
        complain(error);
        return kUsage;
    }
    const auto rate = parseRate(m_args.limitRate);
    if (!rate) {
        complain("bad --limit-rate: " + m_args.limitRate);
        return kUsage;
    }
    std::error_code fsError;
    m_local = std::filesystem::absolute(m_args.localFile, fsError);
    if (fsError || m_local.filename().empty() ||
        !std::filesystem::is_directory(m_local.parent_path(), fsError)) {
        complain("no such folder for " + m_args.localFile);
        return kFailed;
    }
    if (m_direction == Direction::kUpload && !std::filesystem::is_regular_file(m_local, fsError)) {
        complain("no such file: " + m_args.localFile);
        return kFailed;
    }
    if (!m_context.verbose)
        ACE_Log_Msg::instance()->priority_mask(0, ACE_Log_Msg::PROCESS);

    StoreGate gate(m_context.databasePath.empty() ? databasePath() : m_context.databasePath);
    // bin.db is opened (and made) before the server is contacted, as in the client, where it
    // is open long before any transfer.
    gate.run([](LocalStore&) {});
    ConsoleNotifier notifier;
    FtpOptions options;
    options.maxBytesPerSecond = *rate;
    options.tls = tlsOf(m_args, *url);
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
        complain("cannot sign in to " + url.owner() +
                 (client.securityProblem().empty() ? "" : ": " + client.securityProblem()));
        return kFailed;
    }
    client.Syst();
    if (!url.directory.empty() && !client.ChangeDir(url.directory)) {
        complain("no folder " + url.directory + " on " + url.owner());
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
    if (m_direction == Direction::kDownload) {
        if (!rows.findUnfinished(key, ran_type::kDownload)) {
            if (std::filesystem::exists(m_local)) {
                complain(m_args.localFile + " exists already; remove it or choose another name");
                client.Quit();
                return kFailed;
            }
            // In ASCII mode a server may refuse SIZE (its answer would depend on line ends).
            std::string typeReply;
            if (client.SendCommand("TYPE I\r\n"))
                client.ReadReply(typeReply);
            // Without a size the row takes the real one at the end of the data.
            key.fileSize = client.RemoteSize(url.fileName).value_or(0);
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
        complain("the transfer did not finish; run the same command again to continue it");
        return kFailed;
    }
    const StoredTask stored = rows.load(task.id);
    const bool complete = m_direction == Direction::kDownload
                              ? stored.transferSchedule == 100
                              : stored.status == task_status::kComplete;
    if (!complete) {
        complain("the transfer stopped: its task was paused or deleted");
        return kFailed;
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
