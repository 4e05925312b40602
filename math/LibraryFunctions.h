#pragma once
// Function objects over the primitives of the function library:
// TFunction<&FunctionsLibrary::Name> is the IFunction of a unary primitive,
// TBinaryFunction<&FunctionsLibrary::Name> the IBinaryFunction of a binary one.
// They hold no state: their stored form is empty, a clone is a new default
// object, and most of them have a process-wide shared instance (GetInstance)
// that users reference without owning, or clone.

#include "math/Function.h"
#include "math/FunctionsLibrary.h"

namespace Orrin::Math {

using FUnary = float (*)(float);
using FBinary = float (*)(float, float);

// Short name of the primitives' namespace, as in TFunction<&FL::Identity>.
namespace FL = FunctionsLibrary;

// The class id of each library class, and whether it has a shared instance.
template <FUnary F>
inline constexpr const char* UnaryClassId = nullptr;
template <FBinary F>
inline constexpr const char* BinaryClassId = nullptr;
template <FUnary F>
inline constexpr bool UnaryHasSharedInstance = true;
template <FBinary F>
inline constexpr bool BinaryHasSharedInstance = true;

// clang-format off
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Identity> = "{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Negate> = "{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Square> = "{F31A0DDB-1670-420a-AA0B-4AED41271DBC}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::SquareRoot> = "{9BA5267D-D300-4315-8C25-BDF46423F139}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Exp> = "{40211AEA-B310-4254-BE94-B7E5B99CE707}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Log> = "{7367BBAB-A156-48b9-A512-4F1912C56839}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormExp> = "{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormLog> = "{94E073D9-BACD-49be-B08C-A70980F5E84E}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormExp1> = "{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormLog1> = "{10DF14BD-357A-4458-905B-369AD2FD8B21}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormExp2> = "{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormLog2> = "{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormExp3> = "{F9CA1474-22AE-400b-AFC8-D9A077738A81}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::NormLog3> = "{7F4CF089-3DF2-40e4-83F3-736603B40160}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::TodB> = "{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::FromdB> = "{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Not> = "{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Cos> = "{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Sin> = "{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Tan> = "{4E0F4888-B561-4e5a-9563-315B667D1E18}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Cosh> = "{83C7C189-D7BB-4b92-899F-892D82545E44}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Sinh> = "{07429AE8-D018-4df8-B2F3-C9534773818F}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Tanh> = "{37350F24-0D6A-43ac-BAF2-EC78838DA237}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Floor> = "{D40F8690-718C-4618-8C0F-0557C0DE4093}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Ceil> = "{BC7532AE-67AC-4498-9173-B49FBADBBCD8}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Round> = "{D5FB4F0A-614D-422e-877F-87FB9894ADCB}";
template <> inline constexpr const char* UnaryClassId<&FunctionsLibrary::Abs> = "{7D162F87-5903-4052-9DE6-1A40211A5812}";

template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Average> = "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Max> = "{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Min> = "{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Sum> = "{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Difference> = "{B32E9916-D75D-4a9f-B240-C07B49A87E16}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Product> = "{6CD1764A-CCA1-4872-B522-E5D286388A08}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Power> = "{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Division> = "{B5669294-5F80-4c67-B405-5D4B61363532}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Module> = "{5300A115-1DD0-4694-B21A-6D6E1232AF8A}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Distance> = "{9704DD1D-629D-45ea-AB62-D54657D47EC9}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Equality> = "{63B8D979-D152-438a-87B6-B48231AA2B6E}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::NotEqual> = "{BA4B3571-18B4-41af-90BE-C43889CFB186}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::LowerThan> = "{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::LowerThanEqual> = "{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::GreaterThan> = "{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::GreaterThanEqual> = "{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::And> = "{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Or> = "{31547569-62DE-4f2d-817B-E272ACD7E188}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::X> = "{665E9CCB-3130-40d1-A010-CF45501EF826}";
template <> inline constexpr const char* BinaryClassId<&FunctionsLibrary::Y> = "{5B8476AC-CC3B-4cd5-9F3B-3AB71CE7E2D0}";
// clang-format on

// Whether a binary primitive never falls when either argument grows
// (IBinaryFunction::RisesWithEachArgument): a sum, a mean, the larger, the
// smaller and either argument alone; a difference, a product (of negative
// levels), a ratio, a power or a comparison falls somewhere.
// (Specialisations rather than comparisons of the function's address: the
// sanitizer builds do not take those as constant expressions.)
template <FBinary F>
inline constexpr bool BinaryRisesWithEachArgument = false;
template <> inline constexpr bool BinaryRisesWithEachArgument<&FunctionsLibrary::Average> = true;
template <> inline constexpr bool BinaryRisesWithEachArgument<&FunctionsLibrary::Max> = true;
template <> inline constexpr bool BinaryRisesWithEachArgument<&FunctionsLibrary::Min> = true;
template <> inline constexpr bool BinaryRisesWithEachArgument<&FunctionsLibrary::Sum> = true;
template <> inline constexpr bool BinaryRisesWithEachArgument<&FunctionsLibrary::X> = true;
template <> inline constexpr bool BinaryRisesWithEachArgument<&FunctionsLibrary::Y> = true;

// Whether a binary primitive is linear-fractional
// (IBinaryFunction::IsLinearFractional): a sum, a difference, a mean, either
// argument alone and a ratio; the larger or the smaller of two (a corner), a
// product (a parabola along a line), a power, a remainder, a distance or a
// comparison is not.
template <FBinary F>
inline constexpr bool BinaryIsLinearFractional = false;
template <>
inline constexpr bool BinaryIsLinearFractional<&FunctionsLibrary::Average> = true;
template <>
inline constexpr bool BinaryIsLinearFractional<&FunctionsLibrary::Sum> = true;
template <>
inline constexpr bool BinaryIsLinearFractional<&FunctionsLibrary::Difference> = true;
template <>
inline constexpr bool BinaryIsLinearFractional<&FunctionsLibrary::Division> = true;
template <>
inline constexpr bool BinaryIsLinearFractional<&FunctionsLibrary::X> = true;
template <>
inline constexpr bool BinaryIsLinearFractional<&FunctionsLibrary::Y> = true;

template <>
inline constexpr bool UnaryHasSharedInstance<&FunctionsLibrary::FromdB> = false;
template <>
inline constexpr bool BinaryHasSharedInstance<&FunctionsLibrary::Module> = false;
template <>
inline constexpr bool BinaryHasSharedInstance<&FunctionsLibrary::Distance> = false;

// The IFunction of the unary primitive F.
template <FUnary F>
class TFunction : public virtual IFunction {
  static_assert(UnaryClassId<F> != nullptr, "F is not a primitive of the function library");

public:
  static constexpr const char* TypeId = UnaryClassId<F>;

  // The shared instance of the class.
  static const IFunction& GetInstance() requires UnaryHasSharedInstance<F> {
    static const TFunction instance;
    return instance;
  }

  float GetValue(float x) const override { return F(x); }
  IFunction* Clone() const override { return new TFunction(); }
  // Objects of the class are indistinguishable: any of them is a copy.
  bool CopyFrom(const IFunction& source) override { return AsSameClass(*this, source) != nullptr; }
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
  bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

// The IBinaryFunction of the binary primitive F; the object and its
// IBinaryFunction share one address.
template <FBinary F>
class TBinaryFunction : public IBinaryFunction {
  static_assert(BinaryClassId<F> != nullptr, "F is not a primitive of the function library");

public:
  static constexpr const char* TypeId = BinaryClassId<F>;

  static const IBinaryFunction& GetInstance() requires BinaryHasSharedInstance<F> {
    static const TBinaryFunction instance;
    return instance;
  }

  float GetValue(float x, float y) const override { return F(x, y); }
  bool RisesWithEachArgument() const override { return BinaryRisesWithEachArgument<F>; }
  bool IsLinearFractional() const override { return BinaryIsLinearFractional<F>; }
  IBinaryFunction* Clone() const override { return new TBinaryFunction(); }
  bool CopyFrom(const IBinaryFunction& source) override { return AsSameClass(*this, source) != nullptr; }
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
  bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

// The shared instances every default part and curve starts from.
inline const IFunction& SharedIdentity() { return TFunction<&FunctionsLibrary::Identity>::GetInstance(); }
inline const IBinaryFunction& SharedAverage() {
  return TBinaryFunction<&FunctionsLibrary::Average>::GetInstance();
}

} // namespace Orrin::Math
