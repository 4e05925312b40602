#pragma once
// A small cloneable object, shaped like the framework's function objects
// (Clone returns a new object that the caller owns), that counts its living
// instances so that tests can check that holders delete exactly once.

namespace OrrinTest {

class ICloneable {
public:
  virtual float GetValue(float x) const = 0;
  virtual ICloneable* Clone() const = 0;
  virtual ~ICloneable() = default;
};

class CCountedCloneable : public ICloneable {
public:
  CCountedCloneable(float factor, int& living) : m_factor(factor), m_living(living) { ++m_living; }
  CCountedCloneable(const CCountedCloneable& other) : m_factor(other.m_factor), m_living(other.m_living) {
    ++m_living;
  }
  CCountedCloneable& operator=(const CCountedCloneable&) = delete;
  ~CCountedCloneable() override { --m_living; }

  float GetValue(float x) const override { return m_factor * x; }
  ICloneable* Clone() const override { return new CCountedCloneable(*this); }

private:
  float m_factor;
  int& m_living;
};

} // namespace OrrinTest
