/*
 * Moves a binding from one string to another, carrying the change relay along and ending any
 * capture held on the string left behind.
 */
#include "widgets/controls/StringViewer.h"

#include "core/CharString.h"

namespace Orrin::DataModel::Controls {

using Objects::ICaptureString;
using Objects::IConstCaptureString;

// --- CBaseStringViewer ---

CBaseStringViewer::CBaseStringViewer(IConstCaptureString& string) : m_string(&string) { SetString(string); }

CBaseStringViewer::~CBaseStringViewer() { m_string->GetValueChangedEventProvider().RemoveListener(&m_relay); }

void CBaseStringViewer::SetString(IConstCaptureString& string) {
  m_string->GetValueChangedEventProvider().RemoveListener(&m_relay);
  // The old text is read before m_string moves. Passing the same string again keeps one
  // registration and raises nothing.
  const Core::CCharString previous(m_string->GetValue());
  m_string = &string;
  m_string->GetValueChangedEventProvider().AddListener(&m_relay);
  if (!(previous == m_string->GetValue()))
    m_valueChanged.Notify();
}

// --- CStringControl ---

CStringControl::CStringControl(ICaptureString& string) : CBaseStringViewer(string), m_editable(&string) {
  SetString(string);
}

CStringControl::~CStringControl() { GetOwnCapture().Release(*m_editable); }

void CStringControl::Connect(ICaptureString& string) {
  // The release needs the old pointer, so it precedes the reassignment. Reconnecting the same
  // string leaves a gesture running.
  if (&string != m_editable)
    GetOwnCapture().Release(*m_editable);
  m_editable = &string;
  SetString(string);
}

} // namespace Orrin::DataModel::Controls
