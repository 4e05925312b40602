#pragma once
// A value vector of objects held by reference: the output curves and surfaces
// of the filters, which point at the filters' own function objects (or at
// those of their parts) without copying them.

#include <vector>

#include "core/ContainerInterfaces.h"

namespace Orrin::Audio::DSP {

// An IValueVector<const T&> over non-owning pointers. SetValue stores the
// address of the object it is given, which must outlive its use through the
// vector; an entry must be set before it is read.
template <class T>
class TReferencesValueVector : public virtual Containers::IValueVector<const T&> {
public:
  explicit TReferencesValueVector(int count = 0) : m_pointers(count > 0 ? static_cast<size_t>(count) : 0) {}

  int GetCount() const override { return static_cast<int>(m_pointers.size()); }
  const T& GetValue(int index) const override { return *m_pointers[static_cast<size_t>(index)]; }
  void SetValue(int index, const T& value) override { m_pointers[static_cast<size_t>(index)] = &value; }

  // Appends an entry that refers to value.
  void Add(const T& value) { m_pointers.push_back(&value); }

private:
  std::vector<const T*> m_pointers;
};

} // namespace Orrin::Audio::DSP
