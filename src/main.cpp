// tessaro: the JSON-over-HTTP(S) service in front of the business database.
//   tessaro                 serve until terminated
//   tessaro -i IN -o OUT    run the SQL statements of IN once, results to OUT_<n>.txt
#include <malloc.h>
#include <openssl/ssl.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#ifndef _WIN32
#include <boost/asio/signal_set.hpp>
#endif
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "admin/admin_server.hpp"
#include "admin/check_config.hpp"
#include "api/openapi.hpp"
#include "config.hpp"
#include "console.hpp"
#include "handler/service/get_version.hpp"
#include "http/blocking_pool.hpp"
#include "http/server.hpp"
#include "log.hpp"
#include "platform/platform.hpp"
#include "query_mode.hpp"
#include "restart.hpp"
#include "server_loop.hpp"
#include "sql/sql.hpp"

namespace asio = boost::asio;
using namespace tessaro;

namespace {

[[noreturn]] void die(const std::string& message) {
    log::get("tessaro")->error("{}", message);
    log::shutdown();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

std::atomic<bool> terminating = false;

// An I/O thread. The sessions turn a refused allocation into the end of the request concerned;
// one that escapes a handler all the same has ended that handler (its connection closes with the
// objects the handler held), and the thread goes on serving the others. So it does after any other
// exception, with an ERROR line.
void run_io(asio::io_context& io) {
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::bad_alloc&) {
        } catch (const std::exception& e) {
            log::get("tessaro")->error("I/O thread: {}", e.what());
        } catch (...) {
            log::get("tessaro")->error("I/O thread: unknown exception");
        }
    }
}

// Descriptors kept free for what requests open while they run: per thread of the blocking pool a
// database connection and a copy's two files in their two directories; and the sandbox driver's
// kept SQLite connections.
constexpr std::size_t descriptors_per_blocking_thread = 5;
constexpr std::size_t descriptors_besides_requests = 64;

}  // namespace

int main(int argc, char** argv) {
    // What the program prints is the same bytes on every system.
    platform::binary_stdout();
    // The document of the interface needs no runtime, log or working directory.
    if (argc == 2 && std::string_view(argv[1]) == "--openapi") {
        auto document = api::openapi_document();
        if (!document) {
            std::fprintf(stderr, "%s\n", document.error().text.c_str());
            return 1;
        }
        std::fputs(document->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Large blocks go back to the system when freed (a request body, a download), instead of
    // staying with the heap: glibc's threshold would otherwise grow to the largest block freed.
#ifndef _WIN32
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif

    // Connections are capped below the open-file limit; the soft limit is raised to the hard one.
    std::size_t files = http::raise_file_limit();

    // The runtime: one I/O thread per logical processor the process may run on (fewer under a
    // small open-file limit), each with an io_context of its own (a connection stays on one
    // thread), one more that accepts connections (and takes signals), and a pool for blocking
    // work (database calls and file access block their thread). Each io_context's reactor (three
    // descriptors) exists from here on, not from its first connection: running out of descriptors
    // then refuses a connection, not the reactor of a thread.
    unsigned processors = http::io_threads_for(platform::usable_processors(), files);
    std::vector<std::unique_ptr<asio::io_context>> io;  // the accepting one first
    std::optional<http::BlockingPool> blocking;
    std::size_t blocking_threads = std::max<std::size_t>(16, 4 * platform::usable_processors());
    try {
        for (unsigned i = 0; i <= processors; ++i) {
            io.push_back(std::make_unique<asio::io_context>(1));
            asio::steady_timer reactor(*io.back());
        }
        blocking.emplace(blocking_threads);
    } catch (const std::exception&) {
        std::fprintf(stderr, "Failed building the Runtime\n");
        return 1;
    }

    // The command line first: --help, --version and --check-config write nothing to the disk.
    CLI::App app{"tessaro: JSON-over-HTTP(S) interface to the business database", "tessaro"};
    app.footer(
        "Without options: serves the interface from the working directory until SIGINT or SIGTERM: reads\n"
        "config.json (writes it back; creates it with the defaults and a new token when missing), serves\n"
        "HTTPS with cert.pem and key.pem there or plain HTTP without them, logs into logs/. What it serves\n"
        "and every warning for clients (a replaced config.json, a new token) it says on standard error.");
    std::optional<std::string> input;
    std::optional<std::string> output;
    app.add_option("-i,--input", input, "SQL file to run once (query mode)")->option_text("INPUT");
    app.add_option("-o,--output", output, "Output path of the query results (query mode)")->option_text("OUTPUT");
    bool openapi = false;  // answered before the runtime starts, see above
    app.add_flag("--openapi", openapi, "Print the OpenAPI document of the interface (JSON) and end");
    bool check = false;
    app.add_flag("--check-config", check,
                 "Check config.json, cert.pem and key.pem here as a start would, writing nothing; "
                 "exit status 0 when usable, 1 with what is wrong");
    app.set_version_flag("--version", std::string("tessaro ") + std::string(handler::version));
    try {
        // The arguments as UTF-8 text (on Windows from the UTF-16 command line), last first.
        std::vector<std::string> arguments = platform::arguments(argc, argv);
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (check) return admin::check_config(stdout, stderr);

    std::error_code ec;
    std::filesystem::create_directories("logs", ec);
    if (ec) {
        std::fprintf(stderr, "Failed to create the log directory logs: %s\n", ec.message().c_str());
        return 1;
    }
    try {
        log::init("logs");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed to set up logging: %s\n", e.what());
        return 1;
    }
    if (OPENSSL_init_ssl(0, nullptr) != 1) die("Failed to initialise the TLS cryptography provider");

    if (input.has_value() != output.has_value()) {
        log::get("tessaro")->error("Es müssen sowohl input als auch output angegeben werden");
        log::shutdown();
        return 0;
    }
    if (input) {
        int status = run_query_mode(*input, *output);
        log::shutdown();
        return status;
    }

    console::line("tessaro " + std::string(handler::version) + " in " +
                  platform::text_of(std::filesystem::current_path(ec)));
    // Finished log files older than log_keep_days go, now and at each rotation.
    auto keep_days = log_keep_days(service_config());
    if (!keep_days) die(keep_days.error().text);
    log::keep_finished_for(*keep_days);

    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::vector<asio::io_context*> contexts;
    std::vector<std::thread> threads;
    for (auto& context : io) {
        work.emplace_back(context->get_executor());
        if (context != io.front()) contexts.push_back(context.get());
        threads.emplace_back([context = context.get()] { run_io(*context); });
    }
    auto workers = std::make_shared<http::Workers>(*io.front(), contexts);

#ifdef _WIN32
    // Ctrl+C, Ctrl+Break and the console's close, logoff and shutdown end the process cleanly, as
    // SIGINT and SIGTERM do on Linux.
    platform::on_console_stop([&](std::string_view event) {
        asio::post(workers->listening(), [event] {
            log::get("tessaro")->info("{} received, shutting down", event);
            terminating = true;
            stop_current_server();
        });
    });
#else
    // SIGINT and SIGTERM end the process cleanly: the instance stops, requests already received
    // are answered, the log is flushed.
    asio::signal_set signals(workers->listening(), SIGINT, SIGTERM);
    signals.async_wait([](const boost::system::error_code& error, int signal) {
        if (error) return;
        log::get("tessaro")->info("Signal {} received, shutting down", signal);
        terminating = true;
        stop_current_server();
    });
    // SIGHUP reloads: config.json is read afresh (a file that does not parse changes nothing), and
    // the next instance takes the listener over as on a certificate restart (nothing dropped), with
    // the address, token and certificate files as they are now.
    asio::signal_set hangups(workers->listening(), SIGHUP);
    std::function<void()> await_hangup = [&] {
        hangups.async_wait([&](const boost::system::error_code& error, int signal) {
            if (error) return;
            log::get("tessaro")->info("Signal {} received, reloading the configuration", signal);
            if (auto reloaded = reload_service_config(); !reloaded)
                log::get("tessaro")->error("Reload: {}", reloaded.error().text);
            stop_current_server();
            await_hangup();
        });
    };
    await_hangup();

#endif

    // Kept database connections: a setting that is no number ends the start.
    if (auto keep = sql::check_keep_settings(service_config()); !keep) die(keep.error().text);

    // The admin address (/live, /ready, /metrics), when configured: one server for the whole
    // process, beside the API's instances, on the accepting thread. A reload that changes the
    // address moves it (one that cannot be used leaves the process without it, with an ERROR line).
    std::optional<std::string> admin_address = service_config().admin_address;
    auto admin_server = admin::start_admin_server(workers->listening(), blocking->get_executor(), service_config());
    if (!admin_server) die(admin_server.error().text);
    auto move_admin_server = [&](const ApiConfig& config) {
        if (config.admin_address == admin_address) return;
        admin_address = config.admin_address;
        if (*admin_server) (*admin_server)->stop();
        admin_server->reset();
        auto moved = admin::start_admin_server(workers->listening(), blocking->get_executor(), config);
        if (moved)
            *admin_server = std::move(*moved);
        else
            log::get("tessaro")->error("Reload: {}", moved.error().text);
    };

    // The connection cap: what the open-file limit leaves besides the descriptors held now and
    // those that requests open.
    workers->set_connection_cap(
        http::connection_cap(files, http::open_descriptors(),
                             descriptors_per_blocking_thread * blocking_threads + descriptors_besides_requests));

    if (auto served = run_server_loop(workers, blocking->get_executor(), terminating, service_config,
                                      api::service_dispatcher, move_admin_server);
        !served)
        die(served.error().text);

    // The admin server stops (and goes) while the I/O threads still run.
    if (*admin_server) (*admin_server)->stop();
    admin_server->reset();
    work.clear();
    for (auto& context : io) context->stop();
    for (auto& thread : threads) thread.join();
    blocking->join();
    sql::close_kept_connections();
    log::shutdown();
    platform::stopped();
    return 0;
}
