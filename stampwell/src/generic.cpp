/*
 * Describes a UUID to the generic interface as an atomic value: one shared data type without a
 * representation, a constructor per UUID named by its canonical text and sharing a fixity that
 * raises when demanded, a gunfold that throws one shared error, and a type rep naming UUID in its
 * module.
 */
#include "stampwell/internal/generic.hpp"

#include "stampwell/internal/canonical_text.hpp"
#include "stampwell/internal/expression.hpp"

namespace stampwell::detail {
namespace {

constexpr const char* kModule = "Data.Stampwell.Internal";
constexpr const char* kFile = "src/Data/Stampwell/Internal";

// The fixity every UUID constructor description shares: raises "fixity"
// when demanded.
const basis::Lazy<basis::generic::Fixity>& raisingFixity() {
  static const basis::Lazy<basis::generic::Fixity> fixity =
      basis::Lazy<basis::generic::Fixity>::raise(basis::ErrorCall(
          "fixity",
          basis::CallStack{{basis::CallSite{"error", kPackage, kModule, kFile, 570, 52, 570, 57}}}));
  return fixity;
}

}  // namespace

const basis::generic::DataType& uuidDataType() {
  static const basis::generic::DataType type = basis::generic::mkNoRepType("Data.Stampwell.UUID");
  return type;
}

basis::generic::Constr uuidConstr(UUID u) {
  // The name is deferred, so the canonical text is written only when the name is demanded.
  return basis::generic::mkConstr(uuidDataType(),
                                  basis::Lazy<std::string>::defer([u] { return toASCIIBytes(u); }),
                                  {}, raisingFixity());
}

void throwUUIDGunfold() {
  // Built on first use; every call throws this same error.
  static const basis::ErrorCall error =
      basis::generic::gunfoldError(kPackage, kModule, kFile, 571, 20, 25);
  basis::throwErrorCall(error);
}

}  // namespace stampwell::detail

basis::generic::TypeRep basis::generic::Typeable<stampwell::UUID>::typeRep() {
  return basis::generic::mkTyConApp("UUID", "Data.Stampwell.Internal");
}
