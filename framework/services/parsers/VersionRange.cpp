/*
 * Compiles a version pattern into a tree once and evaluates that tree against each version. The
 * constructor of the private class drives the lexer through expression, unary and sequence, which
 * link nodes taken from a pool. For a match, the version is trimmed, evaluate settles And, Or and
 * Not, and matchSequence compares the items of one relation from left to right. The tree is only
 * read after construction, so copies of a VersionRangeExpr share it.
 */
#include "framework/services/parsers/VersionRange.h"

#include "framework/services/parsers/NodePool.h"

#include <string>
#include <vector>

namespace vorn {

using namespace parsers;
using namespace parsers::lang_version_range;

namespace {

// One node type serves both levels of the tree. And and Or use left and right as operands and Not
// uses left alone; a comparison keeps its first item in left, and each item keeps the next one in
// its own left.
struct Node {
    int32_t symbol = Undefined;
    const char* where = nullptr;  // the token in the pattern
    // One-character texts are assigned as characters: GCC 12 at -O3 takes
    // the copy of a literal into a new node's text for an oversized one.
    std::string text;
    uint32_t value = 0;
    Node* left = nullptr;
    Node* right = nullptr;
};

// Bytes 9 to 13 run from tab to carriage return. The bytes of a multi-byte UTF-8 character are
// 0x80 or above and so do not count as blank.
bool isBlankByte(unsigned char c) { return (c >= 9 && c <= 13) || c == ' '; }

bool isDigitByte(char c) { return c >= '0' && c <= '9'; }

// What is left of a sequence once all its items were equal.
bool sequenceEnded(int relation, const char* p, const char* end) {
    // Version text left over fails the match: "=3.10" rejects "3.10.1", while "=3.10*" takes it
    // through the Wild item.
    return (relation == Eq || relation == Le || relation == Ge) && p == end;
}

// Walks the items of one sequence from p.
bool matchSequence(const Node* item, int relation, const char* p, const char* end) {
    for (; item; item = item->left) {
        switch (item->symbol) {
        case IntLiteral: {
            uint64_t number = 0;
            const std::size_t consumed = readUnsigned64(p, end, number);
            if (consumed == 0) return false;
            const uint64_t expected = item->value;
            // The first number that differs decides and the rest of the version is not read. For
            // ">=3.10" against "3.9", 3 and "." are equal, then 9 < 10 satisfies only < and <=, so
            // the match fails.
            if (number < expected) return relation == Lt || relation == Le;
            if (number > expected) return relation == Gt || relation == Ge;
            p += consumed;
            break;
        }
        case Text: {
            const std::size_t n = item->text.size();
            // The length is tested first so that compare cannot read past end. Text has no order
            // here: a difference fails the match under < and > as well.
            if (static_cast<std::size_t>(end - p) < n || item->text.compare(0, n, p, n) != 0) return false;
            p += n;
            break;
        }
        case Optional: {
            // "?" stands for one whole run of digits or of non-digits and needs at least one
            // character. With "3.1?*", "3.1.2" matches, as "?" takes the second dot and "*" the 2,
            // but "3.1" does not.
            if (p == end) return false;
            const bool digits = isDigitByte(*p);
            do ++p;
            while (p < end && isDigitByte(*p) == digits);
            break;
        }
        case Wild:
            // Everything before "*" was equal, so the relations that include equality hold
            // whatever follows, even nothing; < and > do not.
            return relation == Eq || relation == Le || relation == Ge;
        default:
            return false;
        }
    }
    return sequenceEnded(relation, p, end);
}

bool evaluate(const Node* node, const char* begin, const char* end) {
    // The right operands of a chain of And and Or are walked in a loop: only
    // parentheses and "!" nest, and their depth is bounded by the parser.
    while (node) {
        switch (node->symbol) {
        case And:
            if (!evaluate(node->left, begin, end)) return false;
            node = node->right;
            continue;
        case Or:
            if (evaluate(node->left, begin, end)) return true;
            node = node->right;
            continue;
        case Not:
            // A failed comparison of any kind turns into a match here, also one that failed
            // because the version has no number or text where the pattern wants it.
            return !evaluate(node->left, begin, end);
        default:
            if (isComparison(node->symbol)) return matchSequence(node->left, node->symbol, begin, end);
            return false;
        }
    }
    return false;
}

}  // namespace

class VersionRangeExprPrivate {
public:
    VersionRangeExprPrivate(Reporter* reporter, const char* begin, const char* end);
    bool match(const char* begin, const char* end) const { return m_root && evaluate(m_root, begin, end); }
    bool isEmpty() const { return m_root == nullptr; }

private:
    Node* makeNode(int32_t symbol, const char* where) {
        Node* node = m_pool.allocate();
        node->symbol = symbol;
        node->where = where;
        return node;
    }
    Node* expression(int depth);
    Node* unary(int depth);
    Node* sequence();
    // "*" is left out, so it can close a sequence but not begin one.
    bool startsItem() const {
        const int s = m_lexer->symbol();
        return s == IntLiteral || s == Text || s == Optional;
    }

    // Must stay declared before m_source, which is initialised with pointers into this copy.
    // Node::where points into it too, so the text must not change while the nodes are in use.
    std::string m_pattern;
    SourceFile m_source;
    NodePool<Node, 32> m_pool;
    std::unique_ptr<VersionRangeLexer> m_lexer;  // only while parsing
    Node* m_root = nullptr;
};

VersionRangeExprPrivate::VersionRangeExprPrivate(Reporter* reporter, const char* begin, const char* end)
    : m_pattern(begin, end), m_source(std::string(), m_pattern.data(), m_pattern.data() + m_pattern.size()) {
    m_lexer = std::make_unique<VersionRangeLexer>(m_source, reporter);
    // The parse methods look at the current token before they move on, so the first one has to be
    // read here.
    m_lexer->next();
    m_root = expression(0);
    m_lexer.reset();
}

// expression: term [(& | "|") expression | expression], grouping to the right.
Node* VersionRangeExprPrivate::expression(int depth) {
    struct Link {
        Node* term;
        int32_t connector;  // And, Or, or Undefined for terms written side by side
        const char* where;
    };
    Node* first = unary(depth);
    if (!first) return nullptr;
    // Terms wait here with the connector that follows them, because a tree that groups to the
    // right is built from its last term back. Collecting them in a loop keeps a long chain from
    // deepening the call stack.
    std::vector<Link> links;
    Node* term = first;
    bool tailFailed = false;
    for (;;) {
        const int s = m_lexer->symbol();
        if (s == And || s == Or) {
            const char* where = m_lexer->token().begin;
            m_lexer->next();
            links.push_back({term, s, where});
            term = unary(depth);
            if (!term) {
                tailFailed = true;
                break;
            }
            continue;
        }
        Node* next = unary(depth);
        // No further term is the normal end of an expression, at ")" or at the end of the pattern,
        // so nothing is reported here.
        if (!next) break;
        links.push_back({term, Undefined, nullptr});
        term = next;
    }
    // Fold from the right as the recursive rule would: an operator whose
    // right side failed reports it and fails; a side-by-side term whose rest
    // failed stands alone.
    Node* result = tailFailed ? nullptr : term;
    // "3 & 4 | 5" becomes 3 & (4 | 5), as neither operator binds tighter. For ">1 <5 &" the last
    // operator reports its missing right side and drops "<5", then ">1" is kept alone.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if (it->connector == Undefined) {
            if (!result) {
                result = it->term;
                continue;
            }
            Node* node = makeNode(And, it->term->where);
            node->left = it->term;
            node->right = result;
            result = node;
            continue;
        }
        if (!result) {
            m_lexer->expected(Expression);
            continue;
        }
        Node* node = makeNode(it->connector, it->where);
        node->text.assign(1, it->connector == And ? '&' : '|');
        node->left = it->term;
        node->right = result;
        result = node;
    }
    return result;
}

// unary: "!" unary | "(" expression ")" | [relation] sequence
Node* VersionRangeExprPrivate::unary(int depth) {
    const int s = m_lexer->symbol();
    if (s == Not || s == LeftParen) {
        // Depth starts at 0, so 200 levels pass and the next is refused. The same limit bounds the
        // recursion of evaluate over the finished tree.
        if (depth >= VersionRangeExpr::kMaxDepth) {
            const std::string message =
                "Expression nested too deeply (more than " + std::to_string(VersionRangeExpr::kMaxDepth) + " levels)";
            if (!m_lexer->fail(kSyntaxError, message)) throwErrorRecord(m_lexer->firstError());
            return nullptr;
        }
        // Taken before next(), which replaces the current token.
        const char* where = m_lexer->token().begin;
        m_lexer->next();
        if (s == Not) {
            Node* operand = unary(depth + 1);
            if (!operand) {
                m_lexer->expected(Expression);
                return nullptr;
            }
            Node* node = makeNode(Not, where);
            node->text.assign(1, '!');
            node->left = operand;
            return node;
        }
        Node* inner = expression(depth + 1);
        if (!inner) {
            m_lexer->expected(Expression);
            return nullptr;
        }
        m_lexer->expect(RightParen);  // a missing ")" is reported; the inner expression stays
        return inner;
    }
    if (isComparison(s)) {
        Node* node = makeNode(s, m_lexer->token().begin);
        node->text = std::string(m_lexer->token().span());
        m_lexer->next();
        node->left = sequence();
        if (!node->left) {
            m_lexer->expected(VersionMatcher);
            return nullptr;
        }
        return node;
    }
    Node* items = sequence();
    // Returned without a report, because only the caller knows whether a term was required here.
    if (!items) return nullptr;
    // A sequence without a relation is a test for equality: "3.1" means "=3.1".
    Node* node = makeNode(Eq, items->where);
    node->left = items;
    return node;
}

// sequence: item {item} ["*"], an item being a number, a text or "?".
Node* VersionRangeExprPrivate::sequence() {
    if (!startsItem()) return nullptr;
    Node* first = nullptr;
    Node* last = nullptr;
    auto append = [&](Node* node) {
        if (last)
            last->left = node;
        else
            first = node;
        last = node;
    };
    while (startsItem()) {
        const Token& token = m_lexer->token();
        Node* node = makeNode(token.symbol, token.begin);
        node->text = std::string(token.text());
        if (token.symbol == IntLiteral) {
            uint64_t value = 0;
            // The count is not needed: the lexer gives IntLiteral only to a run of at least one
            // digit.
            readUnsigned64(token.begin, token.end, value);
            node->value = static_cast<uint32_t>(value);
        }
        append(node);
        m_lexer->next();
    }
    // "*" ends the sequence, so items after it form a new term that must hold as well.
    if (m_lexer->symbol() == Wild) {
        Node* node = makeNode(Wild, m_lexer->token().begin);
        node->text.assign(1, '*');
        append(node);
        m_lexer->next();
    }
    return first;
}

VersionRangeExpr::VersionRangeExpr(Reporter* reporter, const char* begin, const char* end)
    : d(std::make_shared<VersionRangeExprPrivate>(reporter, begin, end)) {}

bool VersionRangeExpr::isEmpty() const { return !d || d->isEmpty(); }

bool VersionRangeExpr::match(const char* begin, const char* end) const {
    // A default string_view arrives as a null pointer and matches nothing, not even a negated
    // pattern.
    if (!d || !begin) return false;
    const char* p = begin;
    while (p < end && isBlankByte(static_cast<unsigned char>(*p))) ++p;
    // The NUL is looked for before the trailing blanks are trimmed, so blanks in front of it go
    // too: " 3.10 " followed by a NUL and more text is matched as "3.10".
    const char* q = p;
    while (q < end && *q != '\0') ++q;
    while (q > p && isBlankByte(static_cast<unsigned char>(q[-1]))) --q;
    return d->match(p, q);
}

}  // namespace vorn
