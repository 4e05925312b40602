#pragma once
// Converters from a parameter value to its display text: a number formatted
// inside a content template, or a label picked from a list.

#include "core/CharString.h"
#include "core/DynamicVector.h"
#include "core/Events.h"

namespace Orrin::DataModel::Objects {

class IParamValueToText {
public:
  // Makes the text of value: a new text that the caller frees with array delete.
  virtual void ToText(float value, char*& text) const = 0;
  // A new, equal converter owned by the caller.
  virtual IParamValueToText* Clone() const = 0;
  virtual ~IParamValueToText() = default;
};

// Formats the value with a printf value format in the classic notation
// whatever the locale ("1.5", never "1,5"), optionally rounded to a number
// of significant digits and scaled to a unit prefix ("k", "M", "m", "µ"...),
// and puts it in place of "{value}" in the content template ("{{" stands for
// one "{"; any other placeholder stays as it is). "{number}" is the same
// number without its prefix and "{prefix}" the prefix alone (nothing when
// there is none), for texts that keep a space between the number and the
// unit: "{number} {prefix}Hz" reads "190 Hz" and "1.02 kHz".
//
// A resolution, when set, says how fine the value is known (a measurement's
// step, such as the spacing of an analysis' frequency bins): the number then
// ends at the digit of the largest power of ten not above it, rounded there,
// whatever its size and prefix (a resolution of 86 writes 189 as "190",
// 1020 as "1.02k" and 15213 as "15.21k"), and never rounds a value away
// below its own first digit (189 with a resolution of 1378 is "200"). The
// value format and the significant digits are then not used.
//
// The value format comes from skins: it is used only when it holds at most one
// floating-point conversion (flags, a width up to kMaxWidth, a precision up to
// kMaxPrecision, no '*', no length modifier but 'l') beside literal text and
// "%%"; any other format is replaced by kDefaultValueFormat. One formatted
// number is cut at kMaxNumberText bytes.
class CParamValueToText : public IParamValueToText {
public:
  static constexpr char kDefaultValueFormat[] = "%.2f";
  static constexpr int kMaxWidth = 100;
  static constexpr int kMaxPrecision = 50;
  static constexpr int kMaxNumberText = 500;

  CParamValueToText(const char* valueFormat, const char* content);
  // Copies the settings; the copy's change event has no listeners.
  CParamValueToText(const CParamValueToText& other);
  CParamValueToText& operator=(const CParamValueToText&) = delete;

  // Each setter does nothing when the setting is unchanged; otherwise it
  // stores it and raises the change event.
  void SetValueFormat(const char* format);
  void SetContent(const char* content);
  // On: the value is scaled to a unit prefix that follows the number.
  void SetValueSuffix(bool on);
  // 1 or more rounds the value to that many significant digits; anything else
  // leaves it unrounded.
  void SetSignificantDigits(int digits);
  // Above 0 and finite: the value's resolution (see above); anything else is
  // none, stored as 0.
  void SetResolution(float resolution);

  const char* GetValueFormat() const { return m_valueFormat.GetString(); }
  const char* GetContent() const { return m_content.GetString(); }
  bool GetValueSuffix() const { return m_valueSuffix; }
  int GetSignificantDigits() const { return m_significantDigits; }
  float GetResolution() const { return m_resolution; }
  // Raised when a setting changes.
  Core::IEventProvider& GetEventProvider() { return m_changed; }
  // Raises the change event, for an owner that changed something else the
  // converter reads (the description of a CParamDataToText).
  void NotifyChanged() { m_changed.Notify(); }

  // Appends the formatted number, with its prefix, to text.
  void FormatValue(float value, Core::CCharString& text) const;
  // Appends the formatted number alone and returns its unit prefix (null
  // when there is none).
  const char* FormatNumber(float value, Core::CCharString& text) const;
  // Whether format is one that FormatValue uses as it stands.
  static bool IsSafeValueFormat(const char* format);

  void ToText(float value, char*& text) const override;
  IParamValueToText* Clone() const override;

protected:
  // Appends the replacement of a placeholder (braces included, length bytes,
  // not NUL-terminated) and returns true, or returns false for a placeholder
  // the converter does not know.
  virtual bool AppendPlaceholder(const char* placeholder, int length, float value,
                                 Core::CCharString& text) const;
  static bool IsPlaceholder(const char* placeholder, int length, const char* name);

private:
  Core::CCharString m_content;
  Core::CCharString m_valueFormat;
  bool m_valueSuffix = false;
  Core::CEventProvider m_changed;
  int m_significantDigits = -1;
  float m_resolution = 0.0f;
  bool m_valueFormatSafe;
};

// Shows the label of a value: label number (value + 0.5, truncated) minus the
// offset, or "Out Of Bounds" outside the list.
class CEnumToText : public IParamValueToText {
public:
  static constexpr char kOutOfBounds[] = "Out Of Bounds";

  // labels: separated by ';'; empty tokens are labels of their own.
  CEnumToText(const char* labels, int offset);
  CEnumToText(const CEnumToText& other) = default;
  CEnumToText& operator=(const CEnumToText&) = delete;

  // Replaces the labels and the offset. An empty text gives no labels.
  void ParseLabels(const char* labels, int offset);

  int GetLabelCount() const { return m_labels.GetCount(); }
  const char* GetLabel(int index) const { return m_labels[index].GetString(); }
  int GetOffset() const { return m_offset; }

  void ToText(float value, char*& text) const override;
  IParamValueToText* Clone() const override;

private:
  Core::TDynamicVector<Core::CCharString> m_labels;
  int m_offset;
};

} // namespace Orrin::DataModel::Objects
