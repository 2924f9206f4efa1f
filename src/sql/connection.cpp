// From the configuration to an open ODBC connection.
#include "sql/connection.hpp"

#include <dlfcn.h>

#include <mutex>
#include <set>

#include "utf8.hpp"

namespace tessaro::sql {

namespace {

// The driver manager loads its installer library (and with it odbcinst.ini) and the driver at every
// connect and unloads them at every disconnect, which costs most of a short statement. Holding one
// reference of our own for the life of the process keeps them loaded; connections stay unpooled.
// A driver is held only when it is named by an absolute path (the driver manager looks other
// names up in odbcinst.ini).
void keep_libraries_loaded(const std::string& driver) {
    static std::once_flag once;
    std::call_once(once, [] { dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_GLOBAL); });
    if (!driver.starts_with('/')) return;
    static std::mutex guard;
    static auto* const held = new std::set<std::string, std::less<>>;
    const std::lock_guard hold(guard);
    if (held->contains(driver)) return;
    if (dlopen(driver.c_str(), RTLD_NOW) != nullptr) held->insert(driver);
}

}  // namespace

std::string connection_string(const ApiConfig& config) {
    const std::string driver = config.db_driver_name.value_or(std::string());
    if (driver == "Sybase ASE ODBC Driver") {
        return "Driver={" + driver + "};NetworkAddress=" + config.db_ip + "," + config.db_port +
               ";Db=" + config.db_name + ";Uid=" + config.db_user + ";Pwd=" + config.db_pw + ";Charset=iso_1;";
    }
    return "Driver={" + driver + "};Server=" + config.db_ip + ";Port=" + config.db_port +
           ";Database=" + config.db_name + ";Uid=" + config.db_user + ";Pwd=" + config.db_pw + ";";
}

std::string diagnostic_text(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::string message(512, '\0');
    SQLSMALLINT length = 0;
    SQLRETURN code = SQLGetDiagRec(type, handle, 1, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                                   static_cast<SQLSMALLINT>(message.size()), &length);
    if (code == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
        message.assign(static_cast<std::size_t>(length) + 1, '\0');
        code = SQLGetDiagRec(type, handle, 1, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                             static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(code)) return "State: HY000, Native error: 0, Message: no diagnostic record";
    message.resize(std::min(static_cast<std::size_t>(length), message.size()));
    message.resize(message.find('\0') == std::string::npos ? message.size() : message.find('\0'));
    // Driver messages come in the database's encoding unless they already are UTF-8.
    if (utf8_error(message)) message = from_cp1252(message);
    return "State: " + std::string(reinterpret_cast<const char*>(state)) + ", Native error: " + std::to_string(native) +
           ", Message: " + message;
}

Result<void> check(SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle) {
    if (code == SQL_SUCCESS) return {};
    if (code == SQL_SUCCESS_WITH_INFO) {
        logger()->warn("{}", diagnostic_text(type, handle));
        return {};
    }
    if (code == SQL_INVALID_HANDLE) {
        logger()->error("Invalid ODBC handle");
        return fail("Invalid ODBC handle");
    }
    std::string text = diagnostic_text(type, handle);
    logger()->error("{}", text);
    return fail(std::move(text));
}

Result<std::unique_ptr<Connection>> open_connection(const ApiConfig& config) {
    keep_libraries_loaded(config.db_driver_name.value_or(std::string()));

    SQLHANDLE raw = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &raw))) {
        logger()->error("Failed to allocate an ODBC environment");
        return fail("Failed to allocate an ODBC environment");
    }
    Handle environment(SQL_HANDLE_ENV, raw);
    SQLRETURN code = SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(SQL_OV_ODBC3)), 0);
    if (auto ok = check(code, SQL_HANDLE_ENV, environment.get()); !ok) return std::unexpected(ok.error());

    raw = SQL_NULL_HANDLE;
    code = SQLAllocHandle(SQL_HANDLE_DBC, environment.get(), &raw);
    if (auto ok = check(code, SQL_HANDLE_ENV, environment.get()); !ok) return std::unexpected(ok.error());
    Handle connection(SQL_HANDLE_DBC, raw);

    std::string text = connection_string(config);
    SQLSMALLINT length = 0;
    code = SQLDriverConnect(connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                            &length, SQL_DRIVER_NOPROMPT);
    if (auto ok = check(code, SQL_HANDLE_DBC, connection.get()); !ok) return std::unexpected(ok.error());
    return std::make_unique<Connection>(std::move(environment), std::move(connection));
}

}  // namespace tessaro::sql
