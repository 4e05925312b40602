#pragma once
// A dynamic object that counts the living instances, for the tests of what
// owns the objects handed to the skin engine.

#include "core/DynamicObject.h"

namespace OrrinTest {

class CCountedDynamicObject : public Orrin::Runtime::CDynamicObject {
public:
  explicit CCountedDynamicObject(int& living) : m_living(living) { ++m_living; }
  ~CCountedDynamicObject() override { --m_living; }
  CCountedDynamicObject(const CCountedDynamicObject&) = delete;
  CCountedDynamicObject& operator=(const CCountedDynamicObject&) = delete;

private:
  int& m_living;
};

} // namespace OrrinTest
