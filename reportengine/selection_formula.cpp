// Record selection formulas: a recursive-descent parser into a small tree,
// and its evaluation over one row of texts.
#include "reportengine/selection_formula.h"

#include <cctype>
#include <cstring>

#include "platform/text.h"

namespace reportengine {

// One node type serves operators and comparisons, and kind decides which members mean anything.
// Evaluate follows left and right without a null check, so the parser may build a kAnd or kOr only
// with both operands, and a kNot only with left.
struct FormulaNode {
    enum Kind { kAnd, kOr, kNot, kCompare } kind = kCompare;
    std::unique_ptr<FormulaNode> left, right;   // kAnd, kOr; kNot uses left
    // kCompare:
    std::string field;                          // upper-cased column name
    // Stays -1 until BindNode finds the column. Evaluate reads a position outside the row as an
    // empty text.
    int column = -1;                            // bound position in the row
    enum Op { kLike, kStartsWith, kEquals, kNotEquals } op = kLike;
    // Holds at least one text after a successful parse; a value written without brackets is a list
    // of one.
    std::vector<std::string> values;
};

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           platform::CompareNoCaseN(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

class Parser {
public:
    explicit Parser(const std::string& text) : text(text) {}

    // A finished tree is not yet success: the recorded message decides. In {_.DEVICE} = "a" xyz
    // the comparison parses, but pos stops at x and the leftover text fails the whole formula.
    std::unique_ptr<FormulaNode> ParseAll(std::string* error) {
        auto node = ParseOr();
        SkipBlanks();
        if (node && pos != text.size()) Fail("unexpected text");
        if (!message.empty()) {
            *error = message + " at position " + std::to_string(pos + 1);
            return nullptr;
        }
        return node;
    }

private:
    // Held by reference, so the caller's string must outlive the parser.
    const std::string& text;
    size_t pos = 0;
    int depth = 0;  // parentheses and "not" open around the current factor
    std::string message;

    void Fail(const std::string& what) {
        // The first message wins, so the cause nearest the error is what the caller sees.
        if (message.empty()) message = what;
    }
    void SkipBlanks() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    // A keyword of letters, not followed by another letter or digit.
    bool Keyword(const char* word) {
        // On a mismatch pos has moved past blanks only, so a caller can try one keyword after
        // another from the same place.
        SkipBlanks();
        const size_t length = std::strlen(word);
        if (text.size() - pos < length || platform::CompareNoCaseN(text.c_str() + pos, word, length) != 0)
            return false;
        size_t end = pos + length;
        // Without this test "order" would be read as "or" followed by "der". A parenthesis may
        // follow directly, as in not(...).
        if (end < text.size() &&
            (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            return false;
        pos = end;
        return true;
    }
    bool Symbol(char c) {
        SkipBlanks();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool Symbol2(const char* two) {
        SkipBlanks();
        // compare shortens the count at the end of the text, so a single remaining character is
        // simply unequal. It throws if pos is past the end, which SkipBlanks never lets happen.
        if (text.compare(pos, 2, two) == 0) {
            pos += 2;
            return true;
        }
        return false;
    }

    std::unique_ptr<FormulaNode> Combine(FormulaNode::Kind kind, std::unique_ptr<FormulaNode> l,
                                         std::unique_ptr<FormulaNode> r) {
        auto node = std::make_unique<FormulaNode>();
        node->kind = kind;
        node->left = std::move(l);
        node->right = std::move(r);
        return node;
    }

    // Each operand is a whole "and" chain, which gives "and" its tighter binding: a or b and c
    // becomes a or (b and c). Equal operators group to the left.
    std::unique_ptr<FormulaNode> ParseOr() {
        auto node = ParseAnd();
        while (node && Keyword("or")) {
            auto right = ParseAnd();
            // After the operator an operand is required; its own parse has already recorded the
            // message.
            if (!right) return nullptr;
            node = Combine(FormulaNode::kOr, std::move(node), std::move(right));
        }
        return node;
    }
    std::unique_ptr<FormulaNode> ParseAnd() {
        auto node = ParseFactor();
        while (node && Keyword("and")) {
            auto right = ParseFactor();
            if (!right) return nullptr;
            node = Combine(FormulaNode::kAnd, std::move(node), std::move(right));
        }
        return node;
    }
    // One level of parentheses or "not" more; past kMaxNesting the parse
    // fails instead of recursing on.
    std::unique_ptr<FormulaNode> ParseFactor() {
        // The comparison itself uses a level too. With a limit of 100, 99 parentheses around a
        // comparison parse, and the hundredth makes the comparison the 101st level and fails.
        if (depth >= kMaxNesting) {
            Fail("formula nested too deeply");
            return nullptr;
        }
        ++depth;
        auto node = ParseNested();
        // Given back on failure as well as success, so depth counts what is open now and not how
        // many factors the formula has in a row.
        --depth;
        return node;
    }
    std::unique_ptr<FormulaNode> ParseNested() {
        if (Keyword("not")) {
            // Takes one factor only, so not a and b means (not a) and b.
            auto inner = ParseFactor();
            if (!inner) return nullptr;
            return Combine(FormulaNode::kNot, std::move(inner), nullptr);
        }
        if (Symbol('(')) {
            // Starts again at the loosest operator, which is how parentheses override the binding
            // order.
            auto inner = ParseOr();
            if (!inner) return nullptr;
            if (!Symbol(')')) {
                Fail("missing )");
                return nullptr;
            }
            return inner;
        }
        return ParseComparison();
    }
    std::unique_ptr<FormulaNode> ParseComparison() {
        auto node = std::make_unique<FormulaNode>();
        if (!Symbol('{')) {
            Fail("expected a field in braces");
            return nullptr;
        }
        size_t close = text.find('}', pos);
        if (close == std::string::npos) {
            Fail("missing }");
            return nullptr;
        }
        std::string name = text.substr(pos, close - pos);
        pos = close + 1;
        size_t dot = name.rfind('.');
        // {a.b.DEVICE} becomes DEVICE, and a name without a dot is kept whole. What stands before
        // the last dot is dropped unchecked; a name ending in a dot leaves nothing and is refused
        // below.
        if (dot != std::string::npos) name = name.substr(dot + 1);
        if (name.empty()) {
            Fail("empty field name");
            return nullptr;
        }
        for (char c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
                Fail("bad field name");
                return nullptr;
            }
        }
        node->field = platform::UpperCase(name);
        if (Keyword("like")) {
            node->op = FormulaNode::kLike;
        } else if (Keyword("startswith")) {
            node->op = FormulaNode::kStartsWith;
        } else if (Symbol2("<>")) {
            node->op = FormulaNode::kNotEquals;
        } else if (Symbol('=')) {
            node->op = FormulaNode::kEquals;
        } else {
            Fail("expected like, startswith, = or <>");
            return nullptr;
        }
        if (Symbol('[')) {
            // The body runs before the comma test, so an empty list and a comma before the closing
            // bracket both fail with "expected a quoted text".
            do {
                std::string value;
                if (!ParseString(&value)) return nullptr;
                node->values.push_back(value);
            } while (Symbol(','));
            if (!Symbol(']')) {
                Fail("missing ]");
                return nullptr;
            }
        } else {
            std::string value;
            if (!ParseString(&value)) return nullptr;
            node->values.push_back(value);
        }
        return node;
    }
    bool ParseString(std::string* value) {
        SkipBlanks();
        if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) {
            Fail("expected a quoted text");
            return false;
        }
        char quote = text[pos++];
        while (pos < text.size()) {
            char c = text[pos++];
            if (c == quote) {
                // 'it''s' reads as it's: the first inner quote is followed by another, so one is
                // stored and both are passed. The other kind of quote is an ordinary character
                // here.
                if (pos < text.size() && text[pos] == quote) {
                    value->push_back(quote);
                    ++pos;
                    continue;
                }
                return true;
            }
            value->push_back(c);
        }
        Fail("unterminated text");
        return false;
    }
};

// Walks the tree for one row, and "and" and "or" skip the right side once the left side settles
// the result.
bool Evaluate(const FormulaNode& node, const std::vector<std::string>& row) {
    switch (node.kind) {
    case FormulaNode::kAnd:
        return Evaluate(*node.left, row) && Evaluate(*node.right, row);
    case FormulaNode::kOr:
        return Evaluate(*node.left, row) || Evaluate(*node.right, row);
    case FormulaNode::kNot:
        return !Evaluate(*node.left, row);
    case FormulaNode::kCompare:
        break;
    }
    // Static because text below is a reference and needs an object that outlives the expression.
    static const std::string kEmpty;
    const std::string& text =
        node.column >= 0 && static_cast<size_t>(node.column) < row.size() ? row[node.column] : kEmpty;
    bool any = false;
    for (const std::string& value : node.values) {
        switch (node.op) {
        case FormulaNode::kLike: any = LikeMatch(value, text); break;
        case FormulaNode::kStartsWith: any = StartsWithNoCase(text, value); break;
        case FormulaNode::kEquals:
        case FormulaNode::kNotEquals: any = platform::EqualsNoCase(text, value); break;
        }
        if (any) break;
    }
    // For a list, <> means equal to none of the items: <> ["a","b"] rejects "b" and accepts "c".
    return node.op == FormulaNode::kNotEquals ? !any : any;
}

// Goes left to right and keeps duplicates, so a caller that wants distinct names must filter them.
// The null test covers an empty formula and the unused right side of kNot.
void CollectFields(const FormulaNode* node, std::vector<std::string>* fields) {
    if (!node) return;
    if (node->kind == FormulaNode::kCompare) {
        fields->push_back(node->field);
        return;
    }
    CollectFields(node->left.get(), fields);
    CollectFields(node->right.get(), fields);
}

// Stops at the first unknown field. Comparisons visited before it keep the positions they were
// just given.
bool BindNode(FormulaNode* node, const std::vector<std::string>& columns, std::string* error) {
    if (!node) return true;
    if (node->kind != FormulaNode::kCompare)
        return BindNode(node->left.get(), columns, error) &&
               BindNode(node->right.get(), columns, error);
    for (size_t i = 0; i < columns.size(); ++i) {
        // If two columns have the same name, the first one is bound.
        if (platform::EqualsNoCase(columns[i], node->field)) {
            node->column = static_cast<int>(i);
            return true;
        }
    }
    *error = "unknown field {" + node->field + "}";
    return false;
}

}  // namespace

// These are defaulted here and not in the header because destroying the unique_ptr needs the
// complete FormulaNode, which the header only declares.
SelectionFormula::SelectionFormula() = default;
SelectionFormula::~SelectionFormula() = default;
SelectionFormula::SelectionFormula(SelectionFormula&&) noexcept = default;
SelectionFormula& SelectionFormula::operator=(SelectionFormula&&) noexcept = default;

bool SelectionFormula::Parse(const std::string& text, std::string* error) {
    // Dropped before parsing, so a failed Parse leaves no part of an earlier formula behind, nor
    // its bound columns.
    root.reset();
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return true;
    Parser parser(text);
    auto node = parser.ParseAll(error);
    if (!node) return false;
    root = std::move(node);
    return true;
}

std::vector<std::string> SelectionFormula::Fields() const {
    std::vector<std::string> fields;
    CollectFields(root.get(), &fields);
    return fields;
}

// The positions are stored in the tree, so Bind has to follow each Parse and come before Matches,
// with columns in the order of the rows.
bool SelectionFormula::Bind(const std::vector<std::string>& columns, std::string* error) {
    return BindNode(root.get(), columns, error);
}

bool SelectionFormula::Matches(const std::vector<std::string>& row) const {
    return !root || Evaluate(*root, row);
}

bool LikeMatch(const std::string& pattern, const std::string& text) {
    // Iterative match with one backtrack point for the last '*'.
    size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        // Tested before the literal compare, so a star in the pattern is a wildcard even where the
        // text has a star too. It first stands for nothing.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || platform::FoldCase(pattern[p]) ==
                                                                    platform::FoldCase(text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // Lets the last star take one more character and retries what follows it. For a*c on
            // abbbc, starT moves from 1 to 4, where c matches. Earlier stars need no retry, since
            // their parts already matched as early as possible.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left over match nothing and are skipped above; any other leftover, such as "?" against
    // an empty text, is a mismatch.
    return p == pattern.size();
}

}  // namespace reportengine
