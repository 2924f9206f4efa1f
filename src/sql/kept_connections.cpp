// Idle connections kept for the next statement or session, and the thread that closes those idle
// too long.
#include "sql/kept_connections.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "metrics.hpp"

namespace tessaro::sql {
namespace {

using Clock = std::chrono::steady_clock;
using Connections = std::vector<std::unique_ptr<Connection>>;

// Closes connections that were kept and are given up, counting them by reason.
void discard(Connections& connections, metrics::Discard reason) {
    for (auto& connection : connections) {
        if (!connection) continue;
        connection.reset();
        metrics::db_connection_discarded(reason);
    }
    connections.clear();
}

class Keeper {
public:
    // The idle connection for `key` that was kept last, or null. Kept ones for another connection
    // string, those idle too long and those beyond settings.connections are closed first.
    std::unique_ptr<Connection> take(const std::string& key, const KeepSettings& settings) {
        Connections changed;
        Connections expired;
        std::unique_ptr<Connection> found;
        {
            const std::lock_guard hold(mutex_);
            if (key_ != key) {
                changed.swap(idle_);
                key_ = key;
            }
            take_expired(Clock::now(), expired);
            while (idle_.size() > settings.connections) {  // db_keep_connections lowered
                changed.push_back(std::move(idle_.front()));
                idle_.erase(idle_.begin());
            }
            if (!idle_.empty()) {
                found = std::move(idle_.back());
                idle_.pop_back();
            }
            counted();
        }
        discard(changed, metrics::Discard::changed);
        discard(expired, metrics::Discard::idle);
        return found;
    }

    // Keeps `connection` when it may be kept; otherwise hands it back, to be closed.
    std::unique_ptr<Connection> keep(std::unique_ptr<Connection> connection) {
        if (!connection->keepable || !connection->as_new()) return connection;
        try {
            const std::lock_guard hold(mutex_);
            if (closing_ || connection->key != key_ || idle_.size() >= connection->keep.connections) return connection;
            if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
            connection->idle_until = Clock::now() + connection->keep.idle;
            // The reaper is woken only when this one is due before it wakes anyway.
            const bool sooner = connection->idle_until < reaper_wakes_;
            idle_.push_back(std::move(connection));
            counted();
            if (sooner) wake_.notify_one();
        } catch (const std::exception&) {
            // No room to keep it, or no thread to watch it: it is closed.
            return connection;
        }
        return nullptr;
    }

    // Closes every kept connection (db_keep_connections is 0 now).
    void drop_all() {
        if (count_.load(std::memory_order_relaxed) == 0) return;
        Connections all;
        {
            const std::lock_guard hold(mutex_);
            all.swap(idle_);
            counted();
        }
        discard(all, metrics::Discard::changed);
    }

    // Closes what is kept and ends the reaper (the end of the service; a later connection
    // kept starts it again).
    void close_all() {
        Connections all;
        {
            const std::lock_guard hold(mutex_);
            closing_ = true;
            all.swap(idle_);
            counted();
        }
        wake_.notify_one();
        if (reaper_.joinable()) reaper_.join();
        all.clear();
        const std::lock_guard hold(mutex_);
        closing_ = false;
    }

private:
    // Moves the connections idle beyond their time out of `idle_` (locked).
    void take_expired(Clock::time_point now, Connections& expired) {
        for (auto it = idle_.begin(); it != idle_.end();) {
            if ((*it)->idle_until > now) {
                ++it;
                continue;
            }
            expired.push_back(std::move(*it));
            it = idle_.erase(it);
        }
    }

    void counted() {
        count_.store(idle_.size(), std::memory_order_relaxed);
        metrics::set_db_connections_kept(static_cast<std::int64_t>(idle_.size()));
    }

    // Closes each kept connection when its idle time is over.
    void reap() {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            Connections expired;
            try {
                take_expired(Clock::now(), expired);
                counted();
            } catch (const std::exception&) {
                // Room for the list was refused: what was moved is closed, the rest next time.
            }
            if (!expired.empty()) {
                lock.unlock();
                discard(expired, metrics::Discard::idle);
                lock.lock();
                continue;
            }
            // Until the first kept one is due; with none kept, until one kept now would be due.
            const auto now = Clock::now();
            reaper_wakes_ = idle_.empty() ? now + last_idle_ : (*std::ranges::min_element(idle_, {}, [](const auto& c) {
                                                                   return c->idle_until;
                                                               }))->idle_until;
            if (!idle_.empty()) last_idle_ = idle_.back()->keep.idle;
            wake_.wait_until(lock, reaper_wakes_);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string key_;   // the connection string of the kept connections
    Connections idle_;  // kept last at the end
    std::atomic<std::size_t> count_{0};
    std::thread reaper_;  // started with the first connection kept
    Clock::time_point reaper_wakes_ = Clock::time_point::min();
    std::chrono::seconds last_idle_{60};  // the idle time of the connection kept last
    bool closing_ = false;
};

// Lives to the end of the process: the kept connections are closed by close_kept_connections(),
// while their drivers are still intact, never by a destructor at exit.
Keeper& keeper() {
    static auto* const kept = new Keeper;
    return *kept;
}

// A whole number of the configuration, or an error that names it.
Result<std::size_t> whole_number(const std::optional<std::string>& text, std::size_t absent, const char* name) {
    if (!text) return absent;
    auto number = to_number(std::string_view(*text));
    if (!number)
        return fail(std::string(name) + " in " + config_file + " must be a whole number of 0 or more, not \"" + *text +
                    "\"");
    return static_cast<std::size_t>(*number);
}

}  // namespace

Result<KeepSettings> keep_settings(const ApiConfig& config) {
    ASSIGN_OR_RETURN(auto connections, whole_number(config.db_keep_connections, 0, "db_keep_connections"));
    ASSIGN_OR_RETURN(auto seconds, whole_number(config.db_keep_seconds, 60, "db_keep_seconds"));
    return KeepSettings{connections, std::chrono::seconds(seconds)};
}

Result<void> check_keep_settings(const ApiConfig& config) {
    auto settings = keep_settings(config);
    if (!settings) return std::unexpected(std::move(settings.error()));
    return {};
}

Result<std::unique_ptr<Connection>> acquire(const ApiConfig& config, Reuse reuse) {
    // A value that is not a number keeps nothing (the start refused it; it was changed since).
    const KeepSettings keep = keep_settings(config).value_or(KeepSettings{});
    Keeper& kept = keeper();
    std::string key = connection_string(config);
    const bool keeping = reuse == Reuse::allowed && keep.connections > 0;
    if (keeping) {
        while (auto connection = kept.take(key, keep)) {
            if (connection->dead()) {
                connection.reset();
                metrics::db_connection_discarded(metrics::Discard::dead);
                continue;
            }
            metrics::db_connection_reused();
            connection->keep = keep;
            return connection;
        }
    } else if (keep.connections == 0) {
        kept.drop_all();
    }
    auto opened = open_connection(config, key);
    if (!opened) return std::unexpected(std::move(opened.error()));
    metrics::db_connection_opened();
    (*opened)->keepable = keeping;
    (*opened)->keep = keep;
    (*opened)->key = std::move(key);
    return opened;
}

void release(std::unique_ptr<Connection> connection) {
    if (!connection) return;
    auto closed = keeper().keep(std::move(connection));
    closed.reset();
}

void close_kept_connections() { keeper().close_all(); }

}  // namespace tessaro::sql
