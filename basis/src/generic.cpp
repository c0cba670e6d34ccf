/*
 * Builds runtime descriptions of data types and their constructors as reference-counted nodes
 * shared by DataType and Constr handles. mkDataType makes an algebraic type whose constructors are
 * numbered from 1 in the order given. mkNoRepType makes a type with no constructors, whose constrs
 * and indexConstr throw. mkConstr adds a constructor whose index is found lazily, by name, among
 * its type's constructors. Every Constr also holds its type's node, which constrType wraps again;
 * two error values for gmapQi and gunfold complete the file.
 */
#include "basis/generic.hpp"

namespace basis::generic {

// The descriptions' nodes: libbasis's own, so that including the interface
// does not instantiate their deferred fields.
struct DataType::Node : RefCounted {
  std::string name;
  DataRep rep = DataRep::NoRep;
  // Each Constr handed out by constrs or indexConstr shares these nodes; the vector stays empty
  // for a NoRep type.
  std::vector<Ref<const Constr::Node>> constrs;
};

struct Constr::Node : RefCounted {
  Lazy<std::string> name;
  std::vector<std::string> fields;
  Lazy<Fixity> fixity;
  // One-based: the first constructor is 1, matching what indexConstr takes.
  Lazy<std::int64_t> index;
};

DataType::DataType(Ref<const Node> n) noexcept : node_(std::move(n)) {}
DataType::DataType(const DataType& o) noexcept = default;
DataType::DataType(DataType&& o) noexcept = default;
DataType& DataType::operator=(const DataType& o) noexcept = default;
DataType& DataType::operator=(DataType&& o) noexcept = default;
DataType::~DataType() = default;
Constr::Constr(const Constr& o) noexcept = default;
Constr::Constr(Constr&& o) noexcept = default;
Constr& Constr::operator=(const Constr& o) noexcept = default;
Constr& Constr::operator=(Constr&& o) noexcept = default;
Constr::~Constr() = default;
// Holding the type's node keeps the DataType alive as long as any of its constructors, so
// constrType never outlives it.
Constr::Constr(Ref<const Node> n, Ref<const DataType::Node> type) noexcept
    : node_(std::move(n)), type_(std::move(type)) {}

TypeRep mkTyConApp(std::string tyCon, std::string module, std::vector<TypeRep> args) {
  return TypeRep{std::move(tyCon), std::move(module), std::move(args)};
}

namespace {

[[noreturn]] void notAlgebraic(const std::string& typeName) {
  throw ErrorCall("Data.Data.dataTypeConstrs is not supported for " + typeName +
                  ", as it is not an algebraic data type.");
}

}  // namespace

DataType mkDataType(std::string name, std::vector<ConstrSpec> constrs) {
  auto* node = new DataType::Node;
  node->name = std::move(name);
  node->rep = DataRep::AlgRep;
  std::int64_t index = 0;
  for (ConstrSpec& c : constrs) {
    auto* cn = new Constr::Node;
    cn->name = Lazy<std::string>(std::move(c.name));
    cn->fields = std::move(c.fields);
    cn->fixity = Lazy<Fixity>(c.fixity);
    // Pre-increment numbers from 1: three specs get indices 1, 2 and 3, already computed rather
    // than deferred.
    cn->index = Lazy<std::int64_t>(++index);
    node->constrs.emplace_back(cn);
  }
  return DataType(Ref<const DataType::Node>(node));
}

DataType mkNoRepType(std::string name) {
  auto* node = new DataType::Node;
  node->name = std::move(name);
  node->rep = DataRep::NoRep;
  return DataType(Ref<const DataType::Node>(node));
}

const std::string& DataType::name() const noexcept { return node_->name; }
DataRep DataType::rep() const noexcept { return node_->rep; }

std::vector<Constr> DataType::constrs() const {
  // A NoRep type throws here instead of returning an empty list.
  if (node_->rep != DataRep::AlgRep) notAlgebraic(node_->name);
  std::vector<Constr> out;
  out.reserve(node_->constrs.size());
  for (const auto& c : node_->constrs) out.push_back(Constr(c, node_));
  return out;
}

Constr DataType::indexConstr(std::int64_t i) const {
  if (node_->rep != DataRep::AlgRep) notAlgebraic(node_->name);
  // Valid indices run from 1 to the constructor count: with 3 constructors, 3 gives constrs[2] and
  // 4 throws "index too large".
  if (i < 1) throw ErrorCall("Prelude.!!: negative index");
  // i is at least 1 here, so the unsigned cast keeps its value.
  if (static_cast<std::uint64_t>(i) > node_->constrs.size()) {
    throw ErrorCall("Prelude.!!: index too large");
  }
  return Constr(node_->constrs[static_cast<std::size_t>(i - 1)], node_);
}

Constr mkConstr(const DataType& type, Lazy<std::string> name, std::vector<std::string> fields,
                Lazy<Fixity> fixity) {
  auto* node = new Constr::Node;
  node->name = name;
  node->fields = std::move(fields);
  node->fixity = std::move(fixity);
  // The index is found by name among the type's constructors, when asked.
  node->index = Lazy<std::int64_t>::defer([type, name]() -> std::int64_t {
    const std::vector<Constr> cs = type.constrs();
    for (std::size_t i = 0; i < cs.size(); ++i) {
      // The first constructor with an equal name wins, so with duplicate names the lowest index is
      // returned.
      if (cs[i].showConstr() == name.force()) return static_cast<std::int64_t>(i + 1);
    }
    throw ErrorCall("Data.Data.mkConstr: couldn't find constructor " + name.force());
  });
  return Constr(Ref<const Constr::Node>(node), type.node_);
}

const std::string& Constr::showConstr() const { return node_->name.force(); }
const std::vector<std::string>& Constr::constrFields() const noexcept { return node_->fields; }
Fixity Constr::constrFixity() const { return node_->fixity.force(); }
std::int64_t Constr::constrIndex() const { return node_->index.force(); }
DataType Constr::constrType() const { return DataType(type_); }

// Built once, on the first call, and shared by every later call.
const FromJustNothing& gmapQiError() {
  static const FromJustNothing error(CallStack{
      {CallSite{"fromJust", "base", "Data.Data", "libraries/base/Data/Data", 369, 51, 369, 59}},
      false});
  return error;
}

// The call site starts and ends on the same line, spanning startColumn to endColumn.
ErrorCall gunfoldError(std::string package, std::string module, std::string file, int line,
                       int startColumn, int endColumn) {
  return ErrorCall("gunfold", CallStack{{CallSite{"error", std::move(package), std::move(module),
                                                  std::move(file), line, startColumn, line,
                                                  endColumn}},
                                        false});
}

}  // namespace basis::generic
