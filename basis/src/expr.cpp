/*
 * Builds, compares and prints immutable syntax trees of names, literals, types and expressions.
 * Types and expressions are handles to reference-counted nodes that the builder functions fill
 * once, so one subtree may be shared by many trees. Equality and printing walk the nodes with a
 * heap vector used as a stack rather than by recursion, so nesting of any depth does not deepen
 * the call stack. The printed form is constructor syntax, with a compound argument at precedence
 * 11 put in parentheses.
 */
#include "basis/expr.hpp"

#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "basis/show.hpp"

namespace basis::expr {

// ---------------------------------------------------------------------------
// Names and literals.

Name NameG(NameSpace ns, std::string package, std::string module, std::string occName) {
  // A global name: it carries its namespace, package and module as well as its occurrence name.
  Name n;
  n.occName = std::move(occName);
  n.flavour = Name::Flavour::NameG;
  n.nameSpace = ns;
  n.package = std::move(package);
  n.module = std::move(module);
  return n;
}

Name mkNameS(std::string occName) {
  Name n;
  // Only the occurrence name is set; flavour and the other fields keep their defaults.
  n.occName = std::move(occName);
  return n;
}

bool operator==(const Lit& a, const Lit& b) {
  // Literals of different kinds are never equal; within one kind, only the field of that kind is
  // compared.
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Lit::Kind::IntegerL: return a.integer == b.integer;
    case Lit::Kind::CharL: return a.character == b.character;
    case Lit::Kind::StringL: return a.string == b.string;
  }
  return false;
}

Lit CharL(char32_t c) {
  Lit l;
  l.kind = Lit::Kind::CharL;
  l.character = c;
  return l;
}

Lit StringL(std::u32string s) {
  Lit l;
  l.kind = Lit::Kind::StringL;
  l.string = std::move(s);
  return l;
}

// ---------------------------------------------------------------------------
// Types.

struct Type::Node : RefCounted {
  Type::Kind kind = Type::Kind::ConT;
  Name name;
  // Every other kind leaves parts empty.
  std::vector<Type> parts;  // AppT: function, argument
};

Type::Type(Ref<const Node> n) noexcept : node_(std::move(n)) {}
Type::Type(const Type&) noexcept = default;
Type::Type(Type&&) noexcept = default;
Type& Type::operator=(const Type&) noexcept = default;
Type& Type::operator=(Type&&) noexcept = default;
Type::~Type() = default;

Type::Kind Type::kind() const noexcept { return node_->kind; }
const Name& Type::name() const { return node_->name; }
// Both accessors use at, so on a ConT or ListT they throw std::out_of_range.
const Type& Type::function() const { return node_->parts.at(0); }
const Type& Type::argument() const { return node_->parts.at(1); }

bool operator==(const Type& a, const Type& b) {
  // Pairs still to compare, on the heap: a type may nest to any depth.
  std::vector<std::pair<const Type::Node*, const Type::Node*>> pending{{a.node_.get(), b.node_.get()}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    // Nodes shared by both sides are equal without walking them.
    if (x == y) continue;
    if (x->kind != y->kind || x->parts.size() != y->parts.size() || !(x->name == y->name)) return false;
    // Pushed in reverse so that part 0 is popped and compared first.
    for (std::size_t i = x->parts.size(); i-- > 0;) {
      pending.emplace_back(x->parts[i].node_.get(), y->parts[i].node_.get());
    }
  }
  return true;
}

Type ConT(Name n) {
  auto node = new Type::Node;
  node->kind = Type::Kind::ConT;
  node->name = std::move(n);
  // The fresh node is handed straight to the Ref and never written again.
  return Type(Ref<const Type::Node>(node));
}
Type AppT(Type f, Type x) {
  auto node = new Type::Node;
  node->kind = Type::Kind::AppT;
  node->parts.push_back(std::move(f));
  node->parts.push_back(std::move(x));
  return Type(Ref<const Type::Node>(node));
}
Type ListT() {
  auto node = new Type::Node;
  node->kind = Type::Kind::ListT;
  return Type(Ref<const Type::Node>(node));
}

// ---------------------------------------------------------------------------
// Expressions.

struct Exp::Node : RefCounted {
  Exp::Kind kind = Exp::Kind::VarE;
  Name name;
  Lit lit;
  // AppE: function, argument. InfixE: operator, then the present operands.
  // ListE, TupE: the elements. SigE: the expression.
  std::vector<Exp> kids;
  bool hasLeft = false;
  // Which operands an InfixE has; they decide where left and right sit in kids.
  bool hasRight = false;
  std::optional<Type> type;
};

class ExpAccess {
 public:
  // The builders and the printer reach Exp's constructor and node only through these two calls.
  static Exp make(Exp::Node* n) { return Exp(Ref<const Exp::Node>(n)); }
  static const Exp::Node* node(const Exp& e) { return e.node_.get(); }
};

namespace {
using Node = Exp::Node;

Node* fresh(Exp::Kind kind) {
  auto* n = new Node;
  n->kind = kind;
  return n;
}
const Node& nodeOf(const Exp& e) { return *ExpAccess::node(e); }
}  // namespace

Exp::Exp(Ref<const Node> n) noexcept : node_(std::move(n)) {}
Exp::Exp(const Exp&) noexcept = default;
Exp::Exp(Exp&&) noexcept = default;
Exp& Exp::operator=(const Exp&) noexcept = default;
Exp& Exp::operator=(Exp&&) noexcept = default;
Exp::~Exp() = default;

Exp::Kind Exp::kind() const noexcept { return node_->kind; }
const Name& Exp::name() const { return node_->name; }
const Lit& Exp::lit() const { return node_->lit; }
const Exp& Exp::function() const { return node_->kids.at(0); }
const Exp& Exp::argument() const { return node_->kids.at(1); }
const Exp& Exp::op() const { return node_->kids.at(0); }
const Exp* Exp::left() const { return node_->hasLeft ? &node_->kids.at(1) : nullptr; }
const Exp* Exp::right() const {
  // Without a left operand the right one sits at index 1; a section such as (+ 1) stores kids as
  // [op, 1].
  return node_->hasRight ? &node_->kids.at(node_->hasLeft ? 2 : 1) : nullptr;
}
const std::vector<Exp>& Exp::elements() const { return node_->kids; }
// value throws std::bad_optional_access on any kind but SigE.
const Type& Exp::type() const { return node_->type.value(); }

Exp VarE(Name n) {
  Node* node = fresh(Exp::Kind::VarE);
  node->name = std::move(n);
  return ExpAccess::make(node);
}
Exp ConE(Name n) {
  Node* node = fresh(Exp::Kind::ConE);
  node->name = std::move(n);
  return ExpAccess::make(node);
}
Exp LitE(Lit l) {
  Node* node = fresh(Exp::Kind::LitE);
  node->lit = std::move(l);
  return ExpAccess::make(node);
}
Exp AppE(Exp f, Exp x) {
  Node* node = fresh(Exp::Kind::AppE);
  node->kids.reserve(2);
  node->kids.push_back(std::move(f));
  node->kids.push_back(std::move(x));
  return ExpAccess::make(node);
}
Exp InfixE(std::optional<Exp> left, Exp op, std::optional<Exp> right) {
  Node* node = fresh(Exp::Kind::InfixE);
  node->kids.push_back(std::move(op));
  if (left) {
    node->hasLeft = true;
    node->kids.push_back(std::move(*left));
  }
  if (right) {
    node->hasRight = true;
    node->kids.push_back(std::move(*right));
  }
  return ExpAccess::make(node);
}
Exp ListE(std::vector<Exp> elements) {
  Node* node = fresh(Exp::Kind::ListE);
  node->kids = std::move(elements);
  return ExpAccess::make(node);
}
Exp TupE(std::vector<Exp> elements) {
  Node* node = fresh(Exp::Kind::TupE);
  node->kids = std::move(elements);
  return ExpAccess::make(node);
}
Exp SigE(Exp e, Type t) {
  Node* node = fresh(Exp::Kind::SigE);
  node->kids.push_back(std::move(e));
  node->type = std::move(t);
  return ExpAccess::make(node);
}

Exp appsE(Exp f, std::initializer_list<Exp> args) {
  // Applications nest to the left: appsE(f, {a, b}) is AppE(AppE(f, a), b).
  for (const Exp& a : args) f = AppE(std::move(f), a);
  return f;
}

bool operator==(const Exp& a, const Exp& b) {
  std::vector<std::pair<const Node*, const Node*>> pending{{&nodeOf(a), &nodeOf(b)}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x == y) continue;
    // Every field is compared whatever the kind; fields a kind does not use keep their defaults
    // and so match. The type of a SigE is compared whole, through the Type walk.
    if (x->kind != y->kind || x->hasLeft != y->hasLeft || x->hasRight != y->hasRight ||
        x->kids.size() != y->kids.size() || !(x->name == y->name) || !(x->lit == y->lit) ||
        x->type.has_value() != y->type.has_value() || (x->type && !(*x->type == *y->type))) {
      return false;
    }
    for (std::size_t i = 0; i < x->kids.size(); ++i) {
      pending.emplace_back(&nodeOf(x->kids[i]), &nodeOf(y->kids[i]));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Text form.

namespace {

void renderName(const Name& n, std::string& out) {
  // A global name prints as package:module.occName; any other flavour prints its occurrence name
  // alone.
  if (n.flavour == Name::Flavour::NameG) {
    out += n.package;
    out += ':';
    out += n.module;
    out += '.';
  }
  out += n.occName;
}

void renderLit(const Lit& l, std::string& out) {
  switch (l.kind) {
    case Lit::Kind::IntegerL: {
      out += "IntegerL ";
      // A negative nonzero integer prints in parentheses, as IntegerL (-5); a negative zero prints
      // as 0.
      if (l.integer.negative && l.integer.magnitude != 0) out += "(-";
      showUnsignedInteger(l.integer.magnitude, out);
      if (l.integer.negative && l.integer.magnitude != 0) out += ')';
      break;
    }
    case Lit::Kind::CharL:
      out += "CharL ";
      showCharLiteral(l.character, out);
      break;
    case Lit::Kind::StringL:
      out += "StringL ";
      showStringLiteral(l.string, out);
      break;
  }
}

// Prints a type through a heap stack of pending parts (a type may nest to
// any depth): a part is a type at a precedence, or a closing text.
void renderType(const Type& root, int rootPrec, std::string& out) {
  struct Part {
    const Type* type;  // null for text
    int prec;
    const char* text;
  };
  std::vector<Part> parts{{&root, rootPrec, nullptr}};
  while (!parts.empty()) {
    const Part p = parts.back();
    parts.pop_back();
    if (p.type == nullptr) {
      out += p.text;
      continue;
    }
    const Type& t = *p.type;
    switch (t.kind()) {
      case Type::Kind::ConT:
        // A name needs parentheses only as an argument, above precedence 10; ListT never does.
        out += p.prec > 10 ? "(ConT " : "ConT ";
        renderName(t.name(), out);
        if (p.prec > 10) out += ')';
        break;
      case Type::Kind::ListT: out += "ListT"; break;
      case Type::Kind::AppT:
        out += p.prec > 10 ? "(AppT " : "AppT ";
        // Parts run last pushed first.
        if (p.prec > 10) parts.push_back({nullptr, 0, ")"});
        // Both sides print at 11, so AppT ListT (ConT n) at precedence 0 gives the text AppT ListT
        // (ConT n).
        parts.push_back({&t.argument(), 11, nullptr});
        parts.push_back({nullptr, 0, " "});
        parts.push_back({&t.function(), 11, nullptr});
        break;
    }
  }
}

// One step of the printer: a node to print at a precedence, or text.
struct Task {
  const Node* node;
  int prec;
  std::string text;
};

void renderExp(const Exp& root, std::string& out) {
  std::vector<Task> tasks;
  tasks.push_back({&nodeOf(root), 0, {}});
  auto pushText = [&](std::string s) { tasks.push_back({nullptr, 0, std::move(s)}); };
  auto pushNode = [&](const Exp& e, int prec) { tasks.push_back({&nodeOf(e), prec, {}}); };
  while (!tasks.empty()) {
    Task t = std::move(tasks.back());
    tasks.pop_back();
    if (t.node == nullptr) {
      out += t.text;
      continue;
    }
    const Node& n = *t.node;
    const bool paren = t.prec > 10;
    // The opening parenthesis is written at once and the closing one pushed first, so it prints
    // after all the node's parts.
    if (paren) out += '(';
    // Tasks run last-pushed first, so the parts are pushed in reverse.
    if (paren) pushText(")");
    switch (n.kind) {
      case Exp::Kind::VarE:
      case Exp::Kind::ConE:
        out += n.kind == Exp::Kind::VarE ? "VarE " : "ConE ";
        renderName(n.name, out);
        break;
      case Exp::Kind::LitE:
        out += "LitE (";
        renderLit(n.lit, out);
        out += ')';
        break;
      case Exp::Kind::AppE:
        out += "AppE ";
        // Pushed argument first, so the function prints, then a space, then the argument.
        pushNode(n.kids[1], 11);
        pushText(" ");
        pushNode(n.kids[0], 11);
        break;
      case Exp::Kind::InfixE: {
        out += "InfixE ";
        const Exp* l = n.hasLeft ? &n.kids[1] : nullptr;
        const Exp* r = n.hasRight ? &n.kids[n.hasLeft ? 2 : 1] : nullptr;
        // The parts print as (Just left) op (Just right), with Nothing in place of a missing
        // operand; a right section prints as InfixE Nothing op (Just right).
        if (r) {
          pushText(")");
          pushNode(*r, 11);
          pushText(" (Just ");
        } else {
          pushText(" Nothing");
        }
        pushNode(n.kids[0], 11);
        if (l) {
          pushText(") ");
          pushNode(*l, 11);
          pushText("(Just ");
        } else {
          pushText("Nothing ");
        }
        break;
      }
      case Exp::Kind::ListE:
      case Exp::Kind::TupE: {
        const bool tuple = n.kind == Exp::Kind::TupE;
        out += tuple ? "TupE [" : "ListE [";
        pushText("]");
        for (std::size_t i = n.kids.size(); i-- > 0;) {
          // List elements print at precedence 0, with no parentheses; each tuple element prints as
          // Just e at 11, so TupE [a, b] gives TupE [Just a,Just b] with compound elements in
          // parentheses.
          pushNode(n.kids[i], tuple ? 11 : 0);
          if (tuple) pushText("Just ");
          if (i > 0) pushText(",");
        }
        break;
      }
      case Exp::Kind::SigE: {
        out += "SigE ";
        std::string type;
        // The type is printed into its own string at once, since it is a Type, not a node this
        // stack holds, and it follows the expression after a space.
        renderType(*n.type, 11, type);
        pushText(" " + type);
        pushNode(n.kids[0], 11);
        break;
      }
    }
  }
}

}  // namespace

std::string render(const Exp& e) {
  std::string out;
  renderExp(e, out);
  return out;
}
std::string render(const Type& t) {
  std::string out;
  // A whole type prints at precedence 0, so its outermost constructor has no parentheses.
  renderType(t, 0, out);
  return out;
}
std::ostream& operator<<(std::ostream& os, const Exp& e) { return os << render(e); }
std::ostream& operator<<(std::ostream& os, const Type& t) { return os << render(t); }

}  // namespace basis::expr
