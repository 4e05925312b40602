#pragma once
// Function objects: curves (functions of one variable), surfaces (functions of
// two variables) and constants. Each concrete class is serializable, carries a
// class id (its static TypeId, also returned by GetTypeId) and is created by
// that id through the object factory, under its own id and its interface's.
//
// Ownership: what Clone or a factory returns belongs to the caller, who deletes
// it through any of its interfaces. The process-wide shared instances of the
// library functions belong to nobody and are never deleted by their users.
// Evaluating a function object never fails and never allocates.
//
// CopyFrom makes an object equal to another of exactly the same class and
// shape inside the storage it already has, allocating nothing, so that a copy
// kept by another thread can be refreshed on the audio thread. It returns false
// when it cannot: another class, another size, a part it cannot copy into
// (then the object may hold some of the source's parts and must be replaced,
// by a clone for instance). The default cannot copy anything. Afterwards the
// object shares nothing with the source that it did not share before. A class
// that adds state to a class overriding CopyFrom overrides it too.

#include <cmath>
#include <typeinfo>

#include "core/DataStream.h"

namespace Orrin::Math {

// Arguments spaced evenly: first, first + step, ..., count of them.
struct SArgumentGrid {
  float first = 0.0f;
  float step = 0.0f;
  int count = 0;
  // Of the function whose points these are (IFunction::GetPointGrid): whether
  // it may fall where one of the curves it is built of rises (a difference or
  // a ratio of tables), so that a part's peak may be its dip and its least
  // values at the points say as much as its greatest.
  bool fallsWithAPart = false;

  bool operator==(const SArgumentGrid&) const = default;
  // The same arguments, whatever the function does between them.
  bool SameArguments(const SArgumentGrid& other) const {
    return first == other.first && step == other.step && count == other.count;
  }
  // At least two arguments, a finite first and a finite step above 0.
  bool IsUsable() const { return count > 1 && std::isfinite(first) && std::isfinite(step) && step > 0.0f; }
  // The indices of the arguments in [from, to], held to the grid; false when
  // none lies there (or the interval is not one).
  bool Within(float from, float to, int& firstIndex, int& lastIndex) const {
    if (!(from <= to) || !IsUsable())
      return false;
    const double low = std::ceil((double(from) - double(first)) / double(step));
    const double high = std::floor((double(to) - double(first)) / double(step));
    if (high < 0.0 || low > double(count - 1) || low > high)
      return false;
    firstIndex = low < 0.0 ? 0 : static_cast<int>(low);
    lastIndex = high > double(count - 1) ? count - 1 : static_cast<int>(high);
    return true;
  }
  float At(int index) const { return first + static_cast<float>(index) * step; }
};

// A function of one variable.
class IFunction : public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";

  virtual float GetValue(float x) const = 0;
  // A new, independent object of the same class and state.
  virtual IFunction* Clone() const = 0;
  // Copies source into this object without allocating; false when it cannot.
  virtual bool CopyFrom(const IFunction&) { return false; }
  // The number of function objects this one is built of, itself included:
  // the items of an operation, the parts of a combination, the function a
  // proxy holds, and their own parts (1 for an object without parts). A clone
  // copies that many objects, and an evaluation nests at most that deep.
  virtual long long GetNodeCount() const { return 1; }
  // The arguments where the function holds its own points (a table's
  // samples), when they are evenly spaced: between two of them it is
  // interpolated and stays within their values, so that its greatest value
  // over an interval lies at one of its points there or at an end. A graph
  // that shows many points in a pixel draws the greatest of them. False for
  // a function without such points (a formula), which is sampled.
  // A function that may fall where one of its parts rises (the grid's
  // fallsWithAPart: a difference or a ratio of tables) does not turn between
  // two points where its parts are straight (a difference is straight too, a
  // ratio a quotient of straight lines, monotone on either side of its pole),
  // and turns by no more than its parts' steps there where they are splines
  // that never overshoot their points (the analyser's); so its least value
  // lies at its points as its greatest does, and a graph draws the whole
  // range of their values there.
  virtual bool GetPointGrid(SArgumentGrid&) const { return false; }
};

// A function of two variables.
class IBinaryFunction : public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";

  virtual float GetValue(float x, float y) const = 0;
  virtual IBinaryFunction* Clone() const = 0;
  virtual bool CopyFrom(const IBinaryFunction&) { return false; }
  virtual long long GetNodeCount() const { return 1; }
  // Whether the value never falls when either argument grows and the other
  // stays, whatever the arguments (a sum, a mean, the larger or the smaller
  // of the two): two curves joined by it then rise only where one of them
  // rises, and a graph may draw the join by its greatest values as it draws
  // the curves (IFunction::GetPointGrid). False when it is not known.
  virtual bool RisesWithEachArgument() const { return false; }
  // Whether the value is a quotient of two functions each of the form
  // a x + b y + c (a sum, a difference, a mean, either argument, a ratio):
  // along any straight line of arguments it then never turns, rising or
  // falling throughout on either side of where its divisor is 0. Two curves
  // that are straight between shared points, joined by it, are so between
  // them, and their least and greatest values lie at the points
  // (IFunction::GetPointGrid). False when it is not known.
  virtual bool IsLinearFractional() const { return false; }
};

// A function of no variable.
class IConstant : public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{EAD44198-7EE3-4880-BC12-476597EF40AA}";

  virtual float GetValue() const = 0;
  virtual IConstant* Clone() const = 0;
  virtual bool CopyFrom(const IConstant&) { return false; }
  virtual long long GetNodeCount() const { return 1; }
};

// source as an object of target's class when both are objects of exactly the
// same class (an object of a derived class does not count), null otherwise:
// the class test of the CopyFrom overrides. Once the classes match, both whole
// objects have one layout: the C part of source lies where target's lies in
// target's whole object (found without a search of the class hierarchy).
template <class C, class I>
const C* AsSameClass(const C& target, const I& source) {
  if (typeid(source) != typeid(target))
    return nullptr;
  const auto* targetObject = static_cast<const char*>(dynamic_cast<const void*>(&target));
  const auto* sourceObject = static_cast<const char*>(dynamic_cast<const void*>(&source));
  return reinterpret_cast<const C*>(sourceObject + (reinterpret_cast<const char*>(&target) - targetObject));
}

} // namespace Orrin::Math
