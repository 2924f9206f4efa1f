/*
 * Translates SQL text in the business database's dialect into statements SQLite can run. translate
 * cuts the text into tokens, numbers the parameters, splits at semicolons outside brackets and
 * gives each piece to translate_one. That function recognises transaction and lock statements by
 * their first words and sends the rest through a chain of rewrites on the token list, which render
 * turns back into text. There is no syntax tree: the rewrites find their way by keywords and by
 * the bracket depth stored in each token, so depths must be assigned again after tokens are
 * inserted. An error in one statement discards the whole translation.
 */
#include "dialect.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <map>
#include <utility>

namespace tessaro::sandbox {
namespace {

// Blanks and comments are tokens too, so that untouched parts of a statement come out as they were
// written. The three quoted forms are kept apart because each is treated differently: [name] is a
// name, 'text' passes unchanged and "text" is rewritten by render.
enum class T {
    space,
    comment,
    word,
    quoted_id,
    string,
    dq_string,
    number,
    param,
    op,
    lparen,
    rparen,
    comma,
    dot,
    semicolon
};

// `text` holds the source characters including quotes or brackets; name_key and render remove them
// where needed.
struct Token {
    T kind;
    std::string text;
    // A bracket has the depth of the text around it, not of its content: in `a (b)` the depths are
    // a 0, ( 0, b 1, ) 0.
    int depth = 0;
    int param = -1;  // global index of a `?`
};

using Tokens = std::vector<Token>;

bool is_space(unsigned char c) { return std::isspace(c) != 0; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as letters, so names with umlauts stay in one piece.
bool is_word_start(unsigned char c) { return std::isalpha(c) != 0 || c == '_' || c == '@' || c == '#' || c >= 0x80; }
bool is_word_char(unsigned char c) { return is_word_start(c) || is_digit(c) || c == '$'; }

// Cannot fail: an unclosed string, name or comment simply runs to the end of the text. Each
// character lands in exactly one token, so joining the token texts gives the input again.
Tokens tokenize(std::string_view s) {
    Tokens out;
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Reads 0 beyond the end, which lets the branches below look one or two characters ahead
    // without a bounds check.
    const auto at = [&](std::size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(s[k]) : 0; };
    while (i < n) {
        const std::size_t start = i;
        const unsigned char c = at(i);
        T kind;
        if (is_space(c)) {
            while (i < n && is_space(at(i))) ++i;
            kind = T::space;
        } else if (c == '-' && at(i + 1) == '-') {
            while (i < n && at(i) != '\n') ++i;
            kind = T::comment;
        } else if (c == '/' && at(i + 1) == '*') {
            i += 2;
            while (i < n && !(at(i) == '*' && at(i + 1) == '/')) ++i;
            // Passes the closing mark, or stops at the end of the text if there was none.
            i = std::min(n, i + 2);
            kind = T::comment;
        } else if (c == '\'' || c == '"' || c == '[') {
            const unsigned char close = c == '[' ? ']' : c;
            ++i;
            while (i < n) {
                if (at(i) == close) {
                    // A doubled closing character stands for itself and does not end the token:
                    // 'it''s' is a single string.
                    if (at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == '\'' ? T::string : c == '"' ? T::dq_string : T::quoted_id;
        } else if (is_digit(c) || (c == '.' && is_digit(at(i + 1)))) {
            while (is_digit(at(i))) ++i;
            if (at(i) == '.') {
                ++i;
                while (is_digit(at(i))) ++i;
            }
            // The letter belongs to the number only if digits follow, with or without a sign:
            // `1e5` and `1e+5` are single tokens, while `1em` is the number 1 and the word em.
            if ((at(i) == 'e' || at(i) == 'E') &&
                (is_digit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && is_digit(at(i + 2))))) {
                i += 2;
                while (is_digit(at(i))) ++i;
            }
            kind = T::number;
        } else if (is_word_start(c)) {
            while (i < n && is_word_char(at(i))) ++i;
            kind = T::word;
        } else if (c == '?') {
            ++i;
            kind = T::param;
        } else if (c == '(') {
            ++i;
            kind = T::lparen;
        } else if (c == ')') {
            ++i;
            kind = T::rparen;
        } else if (c == ',') {
            ++i;
            kind = T::comma;
        } else if (c == '.') {
            ++i;
            kind = T::dot;
        } else if (c == ';') {
            ++i;
            kind = T::semicolon;
        } else {
            // Pairs are tried before single characters; otherwise `=*` would fall apart into `=`
            // and `*` and the outer-join rewrite would not see it.
            static constexpr std::array<std::string_view, 10> pairs = {
                "=*", "*=", "<>", "!=", "<=", ">=", "||", "!<", "!>", "=="};
            const std::string_view two = s.substr(i, 2);
            i += std::find(pairs.begin(), pairs.end(), two) != pairs.end() ? 2 : 1;
            kind = T::op;
        }
        out.push_back(Token{kind, std::string(s.substr(start, i - start))});
    }
    return out;
}

// Has to run again after a rewrite that inserts tokens, since synth leaves their depth at 0.
void assign_depths(Tokens& toks) {
    int d = 0;
    for (Token& t : toks) {
        if (t.kind == T::lparen) {
            t.depth = d++;
        } else if (t.kind == T::rparen) {
            // A surplus closing bracket keeps the depth at 0 instead of making it negative.
            d = std::max(0, d - 1);
            t.depth = d;
        } else {
            t.depth = d;
        }
    }
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only bare words match, so a bracketed name such as [from] is not mistaken for a keyword.
bool is_kw(const Token& t, std::string_view kw) { return t.kind == T::word && iequals(t.text, kw); }
bool is_op(const Token& t, std::string_view op) { return t.kind == T::op && t.text == op; }
bool is_significant(const Token& t) { return t.kind != T::space && t.kind != T::comment; }
bool is_name(const Token& t) { return t.kind == T::word || t.kind == T::quoted_id; }

// Words that cannot be a table name or alias unless they stand in brackets. Without this check
// `FROM a WHERE ...` would read WHERE as the alias of a.
bool is_reserved(const Token& t) {
    static constexpr std::array<std::string_view, 40> words = {
        "where", "on",     "inner",  "left",   "right",  "outer",  "cross", "full",    "join",    "set",
        "group", "order",  "having", "union",  "values", "select", "limit", "as",      "natural", "using",
        "and",   "or",     "not",    "is",     "null",   "like",   "in",    "between", "exists",  "from",
        "into",  "update", "delete", "insert", "case",   "when",   "then",  "else",    "end",     "holdlock"};
    if (t.kind != T::word) return false;
    const std::string l = lower(t.text);
    return std::find(words.begin(), words.end(), l) != words.end();
}

// The name a table, alias or column token stands for: brackets removed, lower case.
std::string name_key(const Token& t) {
    if (t.kind == T::quoted_id) {
        std::string inner = t.text.substr(1, t.text.size() >= 2 ? t.text.size() - 2 : 0);
        std::string out;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            out.push_back(inner[i]);
            // A doubled closing bracket inside the name counts once: [A]]b] becomes a]b.
            if (inner[i] == ']' && i + 1 < inner.size() && inner[i + 1] == ']') ++i;
        }
        return lower(out);
    }
    return lower(t.text);
}

// Returns positions in `toks`, not copies, so that callers can look at neighbours while skipping
// blanks and still cut or copy the original range. The positions become invalid as soon as tokens
// are inserted or erased.
std::vector<std::size_t> significant(const Tokens& toks, std::size_t begin, std::size_t end) {
    std::vector<std::size_t> sig;
    for (std::size_t i = begin; i < end; ++i)
        if (is_significant(toks[i])) sig.push_back(i);
    return sig;
}

// The new token has depth 0 wherever it is put, until assign_depths runs again.
Token synth(T kind, std::string text) { return Token{kind, std::move(text)}; }

void append_range(Tokens& out, const Tokens& toks, std::size_t begin, std::size_t end) {
    // without the blanks and comments at either end
    while (begin < end && !is_significant(toks[begin])) ++begin;
    while (end > begin && !is_significant(toks[end - 1])) --end;
    // Only the ends are trimmed; comments between the first and last kept token are copied along.
    // `out` must be a different list from `toks`.
    out.insert(out.end(), toks.begin() + static_cast<std::ptrdiff_t>(begin),
               toks.begin() + static_cast<std::ptrdiff_t>(end));
}

// State 42000 marks text that is wrong, 0A000 text that may be valid in the business database but
// is not translated here.
DialectError syntax_error(std::string message) { return DialectError{"42000", std::move(message)}; }
DialectError unsupported(std::string message) { return DialectError{"0A000", std::move(message)}; }

// ---- parameter targets -------------------------------------------------------------------

struct TableNames {
    std::map<std::string, std::string> by_alias;  // alias or table name -> table name
    // In order of first appearance, without duplicates.
    std::vector<std::string> tables;
};

// Finds tables in one pass: a name after FROM, JOIN, UPDATE or INTO, or after a comma while a FROM
// list is open. The statement is treated as one scope, so tables and aliases of subqueries end up
// in the same map, and a later use of an alias replaces the earlier one.
TableNames collect_tables(const Tokens& toks) {
    TableNames names;
    const std::vector<std::size_t> sig = significant(toks, 0, toks.size());
    // Kept per bracket depth, so that a comma in a subquery or among function arguments is not
    // taken for one in the surrounding FROM list.
    std::map<int, bool> in_from;
    // Of a dotted name only the last part counts: `FROM dbo.Orders AS o` yields orders -> orders
    // and o -> orders. A bracket instead of a name, as before a derived table, adds nothing.
    const auto read_table = [&](std::size_t k) {
        if (k >= sig.size() || !is_name(toks[sig[k]]) || is_reserved(toks[sig[k]])) return;
        std::string table = name_key(toks[sig[k]]);
        while (k + 2 < sig.size() && toks[sig[k + 1]].kind == T::dot && is_name(toks[sig[k + 2]])) {
            k += 2;
            table = name_key(toks[sig[k]]);
        }
        names.by_alias[table] = table;
        if (std::find(names.tables.begin(), names.tables.end(), table) == names.tables.end())
            names.tables.push_back(table);
        ++k;
        if (k < sig.size() && is_kw(toks[sig[k]], "as")) ++k;
        if (k < sig.size() && is_name(toks[sig[k]]) && !is_reserved(toks[sig[k]]))
            names.by_alias[name_key(toks[sig[k]])] = table;
    };
    for (std::size_t k = 0; k < sig.size(); ++k) {
        const Token& t = toks[sig[k]];
        if (is_kw(t, "from") || is_kw(t, "join") || is_kw(t, "update") || is_kw(t, "into")) {
            if (is_kw(t, "from")) in_from[t.depth] = true;
            read_table(k + 1);
        } else if (t.kind == T::comma && in_from[t.depth]) {
            read_table(k + 1);
        } else if (t.kind == T::rparen) {
            // The closing bracket carries the outer depth, so the level it ends is one deeper.
            // Left open, that entry would make the commas of a later bracket such as `IN (1, 2)`
            // look like parts of a FROM list.
            in_from[t.depth + 1] = false;
        } else if (is_kw(t, "where") || is_kw(t, "group") || is_kw(t, "order") || is_kw(t, "having") ||
                   is_kw(t, "union") || is_kw(t, "set") || is_kw(t, "limit")) {
            in_from[t.depth] = false;
        }
    }
    return names;
}

bool is_comparison(const Token& t) {
    return t.kind == T::op && (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
                               t.text == "<=" || t.text == ">=" || t.text == "==");
}

// A token that may stand right before a column reference that is a whole operand.
bool opens_operand(const Token& t) {
    // In `WHERE x + price = ?` the token before price is `+`, so the parameter is compared with a
    // sum and price is not recorded as its column.
    return t.kind == T::lparen || t.kind == T::comma ||
           (t.kind == T::word && (is_kw(t, "where") || is_kw(t, "and") || is_kw(t, "or") || is_kw(t, "not") ||
                                  is_kw(t, "set") || is_kw(t, "on") || is_kw(t, "when") || is_kw(t, "having")));
}

// Finds the column each `?` is compared with, assigned to or inserted into. A parameter without a
// clear column gets no entry. It needs the tokens as they were written, because the rewrites
// remove table qualifiers.
std::vector<ParameterTarget> parameter_targets(const Tokens& toks) {
    std::vector<ParameterTarget> targets;
    const TableNames names = collect_tables(toks);
    const std::vector<std::size_t> sig = significant(toks, 0, toks.size());
    const auto tok = [&](std::size_t k) -> const Token& { return toks[sig[k]]; };
    // An unqualified column may belong to any table of the statement, so all of them are listed. A
    // qualifier that names no known table drops the target instead of guessing.
    const auto add = [&](int param, const std::string& qualifier, const std::string& column) {
        ParameterTarget target{param, {}, column};
        if (qualifier.empty()) {
            target.tables = names.tables;
        } else if (auto it = names.by_alias.find(qualifier); it != names.by_alias.end()) {
            target.tables = {it->second};
        } else {
            return;
        }
        targets.push_back(std::move(target));
    };

    for (std::size_t k = 0; k < sig.size(); ++k) {
        if (tok(k).kind != T::param) continue;
        const int param = tok(k).param;
        // column <op> ?
        if (k >= 2 && is_comparison(tok(k - 1)) && is_name(tok(k - 2)) && !is_reserved(tok(k - 2))) {
            // `start` moves back to the first part of the dotted name: in `dbo.t.c = ?` the column
            // is c, the qualifier t, and start ends at dbo, so that the token before the entire
            // operand can be checked.
            std::size_t start = k - 2;
            std::string qualifier;
            if (k >= 4 && tok(k - 3).kind == T::dot && is_name(tok(k - 4))) {
                qualifier = name_key(tok(k - 4));
                start = k - 4;
                while (start >= 2 && tok(start - 1).kind == T::dot && is_name(tok(start - 2))) start -= 2;
            }
            if (start == 0 || opens_operand(tok(start - 1))) add(param, qualifier, name_key(tok(k - 2)));
            // Once a column name stands to the left of the comparison, the right side is not
            // tried, even if the left was refused as part of a larger expression.
            continue;
        }
        // ? <op> column
        if (k + 2 < sig.size() && is_comparison(tok(k + 1)) && is_name(tok(k + 2)) && !is_reserved(tok(k + 2))) {
            std::size_t end = k + 2;
            while (end + 2 < sig.size() && tok(end + 1).kind == T::dot && is_name(tok(end + 2))) end += 2;
            // An operator or opening bracket after the name means that it is only part of the
            // operand, as in `? < price * 2` or `? = f(x)`.
            const bool whole = end + 1 >= sig.size() || !(tok(end + 1).kind == T::op || tok(end + 1).kind == T::lparen);
            if (whole && (k == 0 || opens_operand(tok(k - 1)))) {
                // With the `?` at k, a plain column is at k + 2 and a qualified one ends at k + 4
                // or later; the qualifier is then two tokens before the end.
                add(param, end >= k + 4 ? name_key(tok(end - 2)) : std::string(), name_key(tok(end)));
            }
        }
    }

    // INSERT INTO t (c1, c2, ...) VALUES (?, ?, ...)
    if (!sig.empty() && is_kw(tok(0), "insert")) {
        // Values are matched to the column list by position. If the statement has no such list, or
        // something other than VALUES follows it, only the targets found above are returned.
        std::size_t k = 1;
        if (k < sig.size() && is_kw(tok(k), "into")) ++k;
        if (k >= sig.size() || !is_name(tok(k))) return targets;
        std::string table = name_key(tok(k));
        while (k + 2 < sig.size() && tok(k + 1).kind == T::dot && is_name(tok(k + 2))) {
            k += 2;
            table = name_key(tok(k));
        }
        ++k;
        if (k >= sig.size() || tok(k).kind != T::lparen) return targets;
        // The depth inside the column list, which is also the depth inside each row of VALUES.
        const int list_depth = tok(k).depth + 1;
        std::vector<std::string> columns;
        for (++k; k < sig.size() && tok(k).kind != T::rparen; ++k) {
            if (tok(k).kind == T::comma) continue;
            if (!is_name(tok(k))) return targets;
            columns.push_back(name_key(tok(k)));
        }
        if (++k >= sig.size() || !is_kw(tok(k), "values")) return targets;
        for (++k; k < sig.size(); ++k) {
            // Each opening bracket met here starts another row, and the position begins at 0
            // again.
            if (tok(k).kind != T::lparen) continue;
            std::size_t position = 0;
            std::size_t item_begin = k + 1;
            for (++k; k < sig.size(); ++k) {
                // Only commas directly in the row, or its own closing bracket, end a value. In
                // `VALUES (?, f(?, 1), ?)` the comma inside f is one level deeper, so the last
                // parameter has position 2 and belongs to the third column.
                const bool ends = (tok(k).kind == T::comma || tok(k).kind == T::rparen) &&
                                  tok(k).depth == list_depth - (tok(k).kind == T::rparen ? 1 : 0);
                if (!ends) continue;
                // The value must be the parameter alone; for `? + 1` or a function call no column
                // is recorded. Values beyond the column list are passed over.
                if (k == item_begin + 1 && tok(item_begin).kind == T::param && position < columns.size()) {
                    targets.push_back(ParameterTarget{tok(item_begin).param, {table}, columns[position]});
                }
                ++position;
                item_begin = k + 1;
                if (tok(k).kind == T::rparen) break;
            }
        }
    }
    return targets;
}

// ---- TOP n -> LIMIT n --------------------------------------------------------------------

std::optional<DialectError> rewrite_top(Tokens& toks) {
    // Goes backwards because a change affects only tokens after the SELECT at i, so the positions
    // still to be visited stay valid. `SELECT TOP 5 a FROM t ORDER BY a` becomes `SELECT a FROM t
    // ORDER BY a LIMIT 5`.
    for (std::size_t i = toks.size(); i-- > 0;) {
        if (!is_kw(toks[i], "select")) continue;
        // The end of this SELECT is found by depth: in `(SELECT TOP 1 a FROM t)` the SELECT has
        // depth 1 and the closing bracket 0, which stops the search.
        const int depth = toks[i].depth;
        std::size_t j = i + 1;
        const auto next_sig = [&](std::size_t from) {
            while (from < toks.size() && !is_significant(toks[from])) ++from;
            return from;
        };
        j = next_sig(j);
        if (j < toks.size() && (is_kw(toks[j], "distinct") || is_kw(toks[j], "all"))) j = next_sig(j + 1);
        if (j >= toks.size() || !is_kw(toks[j], "top")) continue;
        const std::size_t top = j;
        const std::size_t number = next_sig(top + 1);
        // The count must be written as a plain number: `TOP (5)` and `TOP ?` are refused here.
        if (number >= toks.size() || toks[number].kind != T::number) return syntax_error("TOP needs a whole number");
        const std::size_t after = next_sig(number + 1);
        if (after < toks.size() && (is_kw(toks[after], "percent") || is_kw(toks[after], "with")))
            return unsupported("TOP ... PERCENT and TOP ... WITH TIES are not supported");
        // the end of this SELECT: the closing bracket around it, or the end of the statement
        std::size_t end = top;
        while (end < toks.size() && toks[end].depth >= depth) ++end;
        // Moves back over trailing blanks and comments. Placed after a final `-- note`, the LIMIT
        // would become part of that comment.
        std::size_t insert_at = end;
        while (insert_at > number + 1 && !is_significant(toks[insert_at - 1])) --insert_at;
        const std::string n = toks[number].text;
        const Tokens limit = {synth(T::space, " "), synth(T::word, "LIMIT"), synth(T::space, " "), synth(T::number, n)};
        // Insert first, erase second: the insertion lies behind the TOP clause, so `top` and
        // `number` still point at the right tokens. The other way round `insert_at` would be off.
        toks.insert(toks.begin() + static_cast<std::ptrdiff_t>(insert_at), limit.begin(), limit.end());
        toks.erase(toks.begin() + static_cast<std::ptrdiff_t>(top),
                   toks.begin() + static_cast<std::ptrdiff_t>(number + 1));
        // Without this the new tokens would have depth 0 inside brackets, and the search for the
        // end of an enclosing bracketed SELECT would stop at them.
        assign_depths(toks);
    }
    return std::nullopt;
}

// ---- =* and *= -> LEFT JOIN --------------------------------------------------------------

struct FromItem {
    // A token range in the statement's list, end excluded, without the separating comma.
    std::size_t begin = 0, end = 0;
    std::string alias;  // empty for a join expression or a derived table
};

// The qualifier is enough, since it decides which tables are joined; the condition itself is
// copied from the tokens.
struct ColumnRef {
    std::string qualifier;
};

// A qualified column reference spanning exactly the significant tokens sig[a..b).
std::optional<ColumnRef> column_ref(const Tokens& toks, const std::vector<std::size_t>& sig, std::size_t a,
                                    std::size_t b) {
    // Names and dots alternate, so a qualified reference has an odd number of tokens, at least
    // three: `a.b` has 3 and `dbo.a.b` has 5, while a bare column has 1 and is refused.
    if (b < a + 3 || (b - a) % 2 == 0) return std::nullopt;
    for (std::size_t k = a; k < b; ++k) {
        const Token& t = toks[sig[k]];
        if ((k - a) % 2 == 0 ? !is_name(t) : t.kind != T::dot) return std::nullopt;
    }
    // The name before the last dot: for `dbo.a.b` that is a.
    return ColumnRef{name_key(toks[sig[b - 3]])};
}

// Moves each outer-join condition out of WHERE into the ON clause of a LEFT JOIN: `SELECT * FROM
// a, b WHERE a.id *= b.id AND a.x = 1` becomes `SELECT * FROM a LEFT JOIN b ON a.id = b.id WHERE
// a.x = 1`. The result is built in a separate list, so `toks` is unchanged when an error is
// returned.
std::optional<DialectError> rewrite_outer_joins(Tokens& toks) {
    const bool any =
        std::any_of(toks.begin(), toks.end(), [](const Token& t) { return is_op(t, "=*") || is_op(t, "*="); });
    if (!any) return std::nullopt;
    for (const Token& t : toks)
        if ((is_op(t, "=*") || is_op(t, "*=")) && t.depth != 0)
            return unsupported("The outer-join operators =* and *= are supported in the main SELECT only");

    // The size of the list stands for "not found". For `end` it also means that WHERE reaches to
    // the end of the statement.
    std::size_t select = toks.size(), from = toks.size(), where = toks.size(), end = toks.size();
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.depth != 0 || t.kind != T::word) continue;
        if (select == toks.size() && is_kw(t, "select"))
            select = i;
        else if (from == toks.size() && is_kw(t, "from"))
            from = i;
        else if (from != toks.size() && where == toks.size() && is_kw(t, "where"))
            where = i;
        else if (where != toks.size() &&
                 (is_kw(t, "group") || is_kw(t, "order") || is_kw(t, "having") || is_kw(t, "limit"))) {
            end = i;
            break;
        }
        if (is_kw(t, "union")) return unsupported("The outer-join operators =* and *= are not supported with UNION");
    }
    if (select == toks.size() || from == toks.size() || where == toks.size() || from > where)
        return unsupported("The outer-join operators =* and *= are supported in SELECT ... FROM ... WHERE only");

    // FROM items
    std::vector<FromItem> items;
    {
        std::size_t begin = from + 1;
        for (std::size_t i = from + 1; i <= where; ++i) {
            // Reaching WHERE closes the last item just as a comma closes the others; commas inside
            // brackets do not separate items.
            if (i == where || (toks[i].kind == T::comma && toks[i].depth == 0)) {
                FromItem item{begin, i, {}};
                const std::vector<std::size_t> sig = significant(toks, begin, i);
                std::size_t k = 0;
                if (k < sig.size() && is_name(toks[sig[k]])) {
                    std::string alias = name_key(toks[sig[k]]);
                    ++k;
                    while (k + 1 < sig.size() && toks[sig[k]].kind == T::dot && is_name(toks[sig[k + 1]])) {
                        alias = name_key(toks[sig[k + 1]]);
                        k += 2;
                    }
                    if (k < sig.size() && is_kw(toks[sig[k]], "as")) ++k;
                    if (k < sig.size() && is_name(toks[sig[k]]) && !is_reserved(toks[sig[k]])) {
                        alias = name_key(toks[sig[k]]);
                        ++k;
                    }
                    // The alias is set only if the item consists of nothing but a name and its
                    // alias. For `a JOIN b ON ...` tokens are left over, so the alias stays empty
                    // and no condition can pick that item as its inner table.
                    if (k == sig.size()) item.alias = alias;
                }
                items.push_back(item);
                begin = i + 1;
            }
        }
    }

    // WHERE conjuncts
    struct Conjunct {
        std::size_t begin, end;
    };
    std::vector<Conjunct> conjuncts;
    {
        std::size_t begin = where + 1;
        // Marks that the next AND belongs to BETWEEN: `a.x BETWEEN 1 AND 5 AND a.y = 2` has two
        // conjuncts, not three.
        bool between = false;
        for (std::size_t i = where + 1; i <= end; ++i) {
            if (i < end) {
                const Token& t = toks[i];
                if (t.depth != 0) continue;
                // AND binds tighter than OR, so with an OR at this level the pieces between the
                // ANDs are not conditions that must all hold, and none could be moved to ON by
                // itself.
                if (is_kw(t, "or"))
                    return unsupported(
                        "The outer-join operators =* and *= are not supported together with OR at the top of WHERE");
                if (is_kw(t, "between")) between = true;
                if (!is_kw(t, "and")) continue;
                if (between) {
                    between = false;
                    continue;
                }
            }
            conjuncts.push_back(Conjunct{begin, i});
            begin = i + 1;
        }
    }

    struct OuterCondition {
        // `inner` names the table that may have no matching row, `outer` the one whose rows are
        // all kept.
        std::string inner, outer;
        // Positions in `toks`, not in the list of significant tokens; `op` is the operator that
        // will be replaced by `=`.
        std::size_t begin, op, end;
    };
    std::vector<OuterCondition> conditions;
    std::vector<Conjunct> remaining;
    for (const Conjunct& c : conjuncts) {
        const std::vector<std::size_t> sig = significant(toks, c.begin, c.end);
        std::size_t op = sig.size();
        for (std::size_t k = 0; k < sig.size(); ++k)
            if (is_op(toks[sig[k]], "=*") || is_op(toks[sig[k]], "*=")) op = k;
        if (op == sig.size()) {
            remaining.push_back(c);
            continue;
        }
        // The operands must fill the entire conjunct. A second outer-join operator or a `+ 1` is
        // neither a name nor a dot, so column_ref refuses it.
        const auto left = column_ref(toks, sig, 0, op);
        const auto right = column_ref(toks, sig, op + 1, sig.size());
        if (!left || !right)
            return unsupported("The outer-join operators =* and *= need a qualified column on either side");
        // The star stands on the side whose rows are kept: `a.id =* b.id` keeps all rows of b, so
        // a is the inner table.
        const bool right_preserved = toks[sig[op]].text == "=*";
        conditions.push_back(OuterCondition{right_preserved ? left->qualifier : right->qualifier,
                                            right_preserved ? right->qualifier : left->qualifier, sig.front(), sig[op],
                                            sig.back() + 1});
    }

    // True for the items that become LEFT JOINs, being the inner table of at least one condition.
    std::vector<bool> optional(items.size(), false);
    // Returns items.size() when no item has that alias.
    const auto item_of = [&](const std::string& alias) -> std::size_t {
        for (std::size_t k = 0; k < items.size(); ++k)
            if (items[k].alias == alias) return k;
        return items.size();
    };
    for (const OuterCondition& oc : conditions) {
        // The inner table is taken out of the FROM list and joined by itself, so it has to be an
        // item of its own.
        const std::size_t k = item_of(oc.inner);
        if (k == items.size())
            return unsupported("The outer-join operator names '" + oc.inner +
                               "', which is not a plain table of the FROM list");
        optional[k] = true;
    }
    // Such a table would wait for itself in the ordering below and be reported as a cycle; this
    // gives the clearer message.
    for (const OuterCondition& oc : conditions)
        if (oc.inner == oc.outer) return syntax_error("An outer join of a table with itself");

    // join order: an inner table follows every table its conditions name
    std::vector<std::size_t> order;
    std::vector<bool> placed(items.size(), false);
    for (std::size_t k = 0; k < items.size(); ++k) placed[k] = !optional[k];
    // Repeats until a pass places nothing more. With FROM a, c, b and the conditions `a.id *= b.id
    // AND b.id *= c.id`, the first pass has to skip c because b is not placed yet, then places b;
    // the second places c. The order is b, c.
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (placed[k]) continue;
            bool ready = true;
            for (const OuterCondition& oc : conditions) {
                if (oc.inner != items[k].alias) continue;
                const std::size_t o = item_of(oc.outer);
                // An outer name that matches no item is not waited for. It may belong to a join
                // expression, which has no alias and is written before the LEFT JOINs anyway.
                if (o != items.size() && !placed[o]) ready = false;
            }
            if (ready) {
                placed[k] = true;
                order.push_back(k);
                progress = true;
            }
        }
    }
    // Tables that wait for each other, as in `a.id *= b.id AND b.id *= a.id`, are still unplaced
    // here.
    if (std::find(placed.begin(), placed.end(), false) != placed.end())
        return unsupported("The outer joins of this statement form a cycle");

    Tokens out(toks.begin(), toks.begin() + static_cast<std::ptrdiff_t>(from + 1));
    out.push_back(synth(T::space, " "));
    bool first = true;
    for (std::size_t k = 0; k < items.size(); ++k) {
        // The tables that are kept come first, separated by commas. SQLite treats such a comma as
        // an inner join, so the ON clauses that follow may name any of them.
        if (optional[k]) continue;
        if (!first) {
            out.push_back(synth(T::comma, ","));
            out.push_back(synth(T::space, " "));
        }
        first = false;
        append_range(out, toks, items[k].begin, items[k].end);
    }
    if (first) return unsupported("Every table of this statement is the inner table of an outer join");
    for (const std::size_t k : order) {
        out.push_back(synth(T::space, " "));
        out.push_back(synth(T::word, "LEFT JOIN"));
        out.push_back(synth(T::space, " "));
        append_range(out, toks, items[k].begin, items[k].end);
        out.push_back(synth(T::space, " "));
        out.push_back(synth(T::word, "ON"));
        bool first_condition = true;
        // All conditions on the same inner table go into one ON clause. Left in WHERE, a condition
        // would remove the rows for which no match was found.
        for (const OuterCondition& oc : conditions) {
            if (oc.inner != items[k].alias) continue;
            out.push_back(synth(T::space, " "));
            if (!first_condition) {
                out.push_back(synth(T::word, "AND"));
                out.push_back(synth(T::space, " "));
            }
            first_condition = false;
            append_range(out, toks, oc.begin, oc.op);
            out.push_back(synth(T::space, " "));
            out.push_back(synth(T::op, "="));
            out.push_back(synth(T::space, " "));
            append_range(out, toks, oc.op + 1, oc.end);
        }
    }
    // If every conjunct was an outer-join condition, no WHERE is written at all.
    if (!remaining.empty()) {
        out.push_back(synth(T::space, " "));
        out.push_back(synth(T::word, "WHERE"));
        for (std::size_t r = 0; r < remaining.size(); ++r) {
            out.push_back(synth(T::space, " "));
            if (r > 0) {
                out.push_back(synth(T::word, "AND"));
                out.push_back(synth(T::space, " "));
            }
            append_range(out, toks, remaining[r].begin, remaining[r].end);
        }
    }
    // The ranges above were copied without their trailing blanks, so a blank is needed before
    // GROUP BY, ORDER BY, HAVING or LIMIT.
    if (end < toks.size()) {
        out.push_back(synth(T::space, " "));
        out.insert(out.end(), toks.begin() + static_cast<std::ptrdiff_t>(end), toks.end());
    }
    toks = std::move(out);
    assign_depths(toks);
    return std::nullopt;
}

// ---- UPDATE t SET t.c = ... -> SET c = ... ------------------------------------------------

// The business database accepts assignment targets qualified by their table (also bracketed:
// SET [Nummernkreise].[Wert] = 5); SQLite wants the bare column.
void strip_set_qualifiers(Tokens& toks) {
    const std::vector<std::size_t> sig = significant(toks, 0, toks.size());
    if (sig.empty() || !is_kw(toks[sig[0]], "update")) return;
    std::vector<std::pair<std::size_t, std::size_t>> qualifiers;  // token ranges [begin, end) to drop
    bool in_set = false;
    for (std::size_t k = 0; k < sig.size(); ++k) {
        const Token& t = toks[sig[k]];
        // Commas and keywords in subqueries or function calls lie deeper and do not concern the
        // assignment list.
        if (t.depth != 0) continue;
        if (is_kw(t, "set"))
            in_set = true;
        else if (is_kw(t, "where") || is_kw(t, "from"))
            in_set = false;
        if (!in_set || !(is_kw(t, "set") || t.kind == T::comma) || k + 4 >= sig.size()) continue;
        // Matches exactly name, dot, name and `=` after SET or a comma. The range dropped runs up
        // to the column, so `SET t.c = 5` becomes `SET c = 5`; a target with two qualifiers does
        // not match and stays as written.
        if (is_name(toks[sig[k + 1]]) && toks[sig[k + 2]].kind == T::dot && is_name(toks[sig[k + 3]]) &&
            is_op(toks[sig[k + 4]], "="))
            qualifiers.emplace_back(sig[k + 1], sig[k + 3]);
    }
    // From the last range to the first, so that the positions of the ranges still to be erased
    // stay valid. No brackets are removed, so the depths remain right.
    for (auto it = qualifiers.rbegin(); it != qualifiers.rend(); ++it)
        toks.erase(toks.begin() + static_cast<std::ptrdiff_t>(it->first),
                   toks.begin() + static_cast<std::ptrdiff_t>(it->second));
}

// ---- functions -----------------------------------------------------------------------------

void rename_functions(Tokens& toks) {
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != T::word) continue;
        std::size_t j = i + 1;
        while (j < toks.size() && !is_significant(toks[j])) ++j;
        // Only a word followed by an opening bracket is a function call; a column called len keeps
        // its name.
        if (j >= toks.size() || toks[j].kind != T::lparen) continue;
        if (iequals(toks[i].text, "isnull"))
            toks[i].text = "ifnull";
        else if (iequals(toks[i].text, "len"))
            toks[i].text = "length";
    }
}

// Parameters are written with explicit numbers, so each keeps its value even if a rewrite changes
// their order in the text.
std::string render(const Tokens& toks, int first_parameter) {
    std::string out;
    for (const Token& t : toks) {
        if (t.kind == T::param) {
            out += '?';
            // Numbers start at 1 in each statement: if two parameters belong to earlier
            // statements, the one with global index 2 becomes 2 - 2 + 1 = ?1.
            out += std::to_string(t.param - first_parameter + 1);
        } else if (t.kind == T::dq_string) {
            // A text in double quotes is a string in the source dialect, but SQLite would first
            // look for a column of that name. So it is written in single quotes: "it's ""x"""
            // becomes 'it''s "x"'.
            out += '\'';
            const std::string_view inner =
                std::string_view(t.text).substr(1, t.text.size() >= 2 ? t.text.size() - 2 : 0);
            for (std::size_t i = 0; i < inner.size(); ++i) {
                if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
                if (inner[i] == '\'') out += '\'';
                out += inner[i];
            }
            out += '\'';
        } else {
            out += t.text;
        }
    }
    return out;
}

// ---- one statement -------------------------------------------------------------------------

std::optional<DialectError> translate_one(Tokens toks, TranslatedStatement& st) {
    assign_depths(toks);
    const std::vector<std::size_t> sig = significant(toks, 0, toks.size());
    st.parameter_count = 0;
    for (const Token& t : toks)
        if (t.kind == T::param) ++st.parameter_count;
    if (sig.empty()) {
        st.kind = TranslatedStatement::Kind::empty;
        return std::nullopt;
    }
    // The kind is decided by the leading words, with blanks and comments skipped. Begin, commit
    // and rollback set only the kind and no SQL text.
    const auto tok = [&](std::size_t k) -> const Token& { return toks[sig[k]]; };
    const Token& head = tok(0);

    if (is_kw(head, "begin")) {
        // TRAN or TRANSACTION is required, and one transaction name may follow; anything longer is
        // treated as a block.
        if (sig.size() >= 2 && sig.size() <= 3 && (is_kw(tok(1), "tran") || is_kw(tok(1), "transaction")) &&
            (sig.size() == 2 || is_name(tok(2)))) {
            st.kind = TranslatedStatement::Kind::begin;
            return std::nullopt;
        }
        return unsupported("BEGIN ... END blocks are not supported; send BEGIN TRANSACTION as a statement of its own");
    }
    if (is_kw(head, "commit") || is_kw(head, "rollback")) {
        const bool word =
            sig.size() >= 2 && (is_kw(tok(1), "tran") || is_kw(tok(1), "transaction") || is_kw(tok(1), "work"));
        // COMMIT or ROLLBACK stands alone, or has TRAN, TRANSACTION or WORK after it and then
        // perhaps a name. For `COMMIT foo` the limit is 1, so the message points at the token with
        // index 1, foo.
        const std::size_t expected_max = word ? 3 : 1;
        if (sig.size() > expected_max || (sig.size() == 3 && !is_name(tok(2))))
            return syntax_error("Incorrect syntax near '" + tok(std::min(sig.size() - 1, expected_max)).text + "'");
        st.kind = is_kw(head, "commit") ? TranslatedStatement::Kind::commit : TranslatedStatement::Kind::rollback;
        return std::nullopt;
    }
    if (is_kw(head, "lock")) {
        std::size_t k = 1;
        if (k >= sig.size() || !is_kw(tok(k), "table")) return syntax_error("Incorrect syntax near 'LOCK'");
        ++k;
        if (k >= sig.size() || !is_name(tok(k))) return syntax_error("LOCK TABLE needs a table name");
        // The range covers the whole dotted name, brackets included, as it was written.
        const std::size_t name_begin = sig[k];
        while (k + 2 < sig.size() && tok(k + 1).kind == T::dot && is_name(tok(k + 2))) k += 2;
        const std::size_t name_end = sig[k] + 1;
        ++k;
        if (k + 2 > sig.size() || !is_kw(tok(k), "in") ||
            !(is_kw(tok(k + 1), "exclusive") || is_kw(tok(k + 1), "share")) || k + 2 >= sig.size() ||
            !is_kw(tok(k + 2), "mode"))
            return syntax_error("Incorrect syntax in LOCK TABLE; expected LOCK TABLE name IN EXCLUSIVE MODE");
        // NOWAIT or WAIT with an optional number may follow. These words and the lock mode are
        // checked for syntax only; `st` receives just the table name as its SQL text.
        k += 3;
        if (k < sig.size() && is_kw(tok(k), "nowait"))
            ++k;
        else if (k < sig.size() && is_kw(tok(k), "wait")) {
            ++k;
            if (k < sig.size() && tok(k).kind == T::number) ++k;
        }
        if (k != sig.size()) return syntax_error("Incorrect syntax near '" + tok(k).text + "'");
        st.kind = TranslatedStatement::Kind::lock_table;
        st.sql = render(Tokens(toks.begin() + static_cast<std::ptrdiff_t>(name_begin),
                               toks.begin() + static_cast<std::ptrdiff_t>(name_end)),
                        0);
        return std::nullopt;
    }

    st.kind = TranslatedStatement::Kind::sql;
    // Targets come first, while `SET t.c = ?` still names its table. rewrite_top runs before the
    // outer joins, and the LIMIT it appends is one of the words that end the WHERE clause there.
    st.targets = parameter_targets(toks);
    if (auto e = rewrite_top(toks)) return e;
    if (auto e = rewrite_outer_joins(toks)) return e;
    strip_set_qualifiers(toks);
    rename_functions(toks);
    st.sql = render(toks, st.first_parameter);
    return std::nullopt;
}

}  // namespace

Translation translate(std::string_view text) {
    Translation result;
    Tokens all = tokenize(text);
    // Numbers run over the entire text, before it is split, so a parameter target refers to its
    // place among all parameters the application binds.
    int params = 0;
    for (Token& t : all)
        if (t.kind == T::param) t.param = params++;
    result.parameter_count = params;
    assign_depths(all);

    // Semicolons in strings and comments are inside those tokens and do not split. A text ending
    // in `;` produces one more piece, which is empty and is skipped below.
    std::vector<Tokens> pieces(1);
    for (Token& t : all) {
        if (t.kind == T::semicolon && t.depth == 0) {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(std::move(t));
    }
    int first_parameter = 0;
    for (Tokens& piece : pieces) {
        TranslatedStatement st;
        // Must be set before translate_one, which needs it to number the parameters. For `UPDATE t
        // SET a = ?; SELECT ?, ?` the first statement starts at 0 and the second at 1.
        st.first_parameter = first_parameter;
        if (auto e = translate_one(std::move(piece), st)) {
            result.error = std::move(e);
            // All or nothing: statements translated before the failing one are dropped too, so
            // none of them can be run from this result.
            result.statements.clear();
            return result;
        }
        first_parameter += st.parameter_count;
        if (st.kind == TranslatedStatement::Kind::empty && st.parameter_count == 0) continue;
        result.statements.push_back(std::move(st));
    }
    // A text that is empty or holds only comments still gives one default-constructed statement,
    // so the list is not empty unless there was an error.
    if (result.statements.empty()) result.statements.push_back(TranslatedStatement{});
    return result;
}

}  // namespace tessaro::sandbox
