#include "modules/FiltersCascade.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>


namespace Orrin::Audio::DSP::Algorithm {

namespace {

// A state value that has decayed below the normal doubles becomes 0, so a
// ringing-out cascade never computes with denormals.
inline double FlushedState(double v) { return std::fabs(v) < DBL_MIN ? 0.0 : v; }

// A cascade output as a sample: values below the normal range of T become 0.
template <class T>
inline T FlushedSample(double v) {
  return std::fabs(v) < static_cast<double>(std::numeric_limits<T>::min()) ? T(0) : static_cast<T>(v);
}

// The block loop of `Lanes` cascades with the same coefficients (those of
// the first), each over its own stream: `Sections` biquads and, with `Odd`,
// the first-order section. The state lives in locals through the block, so
// the compiler keeps it in registers (and runs two lanes as one vector), and
// is written back, flushed, at the end.
template <class T, int Sections, bool Odd, int Lanes>
void RunBlock(TFiltersCascade<T>* const* cascades, const CBlockStream<T>* streams, int count) {
  constexpr int kSlots = Sections > 0 ? Sections : 1;
  double c[kSlots][5] = {};
  double z[kSlots][4][Lanes] = {};
  for (int k = 0; k < Sections; ++k) {
    const CCascadeSection& s = std::as_const(*cascades[0]).GetSection(k);
    c[k][0] = s.b0;
    c[k][1] = s.b1;
    c[k][2] = s.b2;
    c[k][3] = s.a1;
    c[k][4] = s.a2;
    for (int j = 0; j < Lanes; ++j) {
      const CCascadeSection& state = cascades[j]->GetSection(k);
      z[k][0][j] = state.x1;
      z[k][1][j] = state.x2;
      z[k][2][j] = state.y1;
      z[k][3][j] = state.y2;
    }
  }
  const CCascadeFirstOrder& first = std::as_const(*cascades[0]).GetFirstOrder();
  const double fb0 = first.b0, fb1 = first.b1, fa1 = first.a1;
  double fx1[Lanes], fy1[Lanes];
  for (int j = 0; j < Lanes; ++j) {
    fx1[j] = cascades[j]->GetFirstOrder().x1;
    fy1[j] = cascades[j]->GetFirstOrder().y1;
  }

  for (int i = 0; i < count; ++i) {
    double v[Lanes];
    for (int j = 0; j < Lanes; ++j)
      v[j] = static_cast<double>(streams[j].in[i * streams[j].inStride]);
    for (int k = 0; k < Sections; ++k) {
      for (int j = 0; j < Lanes; ++j) {
        // The feedback of the previous output last: the shortest dependency chain.
        const double y =
            (c[k][0] * v[j] + c[k][1] * z[k][0][j] + c[k][2] * z[k][1][j] + c[k][4] * z[k][3][j]) + c[k][3] * z[k][2][j];
        z[k][1][j] = z[k][0][j];
        z[k][0][j] = v[j];
        z[k][3][j] = z[k][2][j];
        z[k][2][j] = y;
        v[j] = y;
      }
    }
    if constexpr (Odd) {
      for (int j = 0; j < Lanes; ++j) {
        const double y = (fb0 * v[j] + fb1 * fx1[j]) + fa1 * fy1[j];
        fx1[j] = v[j];
        fy1[j] = y;
        v[j] = y;
      }
    }
    for (int j = 0; j < Lanes; ++j)
      streams[j].out[i * streams[j].outStride] = FlushedSample<T>(v[j]);
  }

  for (int j = 0; j < Lanes; ++j) {
    for (int k = 0; k < Sections; ++k) {
      CCascadeSection& s = cascades[j]->GetSection(k);
      s.x1 = FlushedState(z[k][0][j]);
      s.x2 = FlushedState(z[k][1][j]);
      s.y1 = FlushedState(z[k][2][j]);
      s.y2 = FlushedState(z[k][3][j]);
    }
    if constexpr (Odd) {
      CCascadeFirstOrder& f = cascades[j]->GetFirstOrder();
      f.x1 = FlushedState(fx1[j]);
      f.y1 = FlushedState(fy1[j]);
    }
  }
}

// Runs the kernel that fits the first cascade's sections; more sections than
// the kernels cover go sample by sample.
template <class T, int Lanes>
void DispatchBlock(TFiltersCascade<T>* const* cascades, const CBlockStream<T>* streams, int count) {
  const TFiltersCascade<T>& lead = *cascades[0];
  switch (lead.GetUsedSections() * 2 + (lead.IsOdd() ? 1 : 0)) {
  case 0:
    return RunBlock<T, 0, false, Lanes>(cascades, streams, count);
  case 1:
    return RunBlock<T, 0, true, Lanes>(cascades, streams, count);
  case 2:
    return RunBlock<T, 1, false, Lanes>(cascades, streams, count);
  case 3:
    return RunBlock<T, 1, true, Lanes>(cascades, streams, count);
  case 4:
    return RunBlock<T, 2, false, Lanes>(cascades, streams, count);
  case 5:
    return RunBlock<T, 2, true, Lanes>(cascades, streams, count);
  default:
    for (int j = 0; j < Lanes; ++j)
      for (int i = 0; i < count; ++i)
        streams[j].out[i * streams[j].outStride] = cascades[j]->Process(streams[j].in[i * streams[j].inStride]);
  }
}

} // namespace

template <class T>
TFiltersCascade<T>::TFiltersCascade(int order)
    : m_sections(std::max(order, 0) / 2), m_damping(std::max(order, 0) / 2) {
  m_order = 0; // so that SetOrder sets everything up
  m_usedSections = 0;
  SetOrder(order);
}

template <class T>
void TFiltersCascade<T>::SetOrder(int order) {
  order = std::clamp(order, 1, GetMaxOrder());
  if (order == m_order)
    return;
  m_order = order;
  const int used = std::min(GetAllocatedSections(), order / 2);
  for (int k = m_usedSections; k < used; ++k) {
    CCascadeSection& section = m_sections[k];
    section.x1 = section.x2 = section.y1 = section.y2 = 0.0;
  }
  m_usedSections = used;
  const double step = std::numbers::pi / order;
  for (int k = 0; k < used; ++k)
    m_damping[k] = std::sin((k + 0.5) * step);
  const bool odd = (order & 1) != 0;
  if (odd && !m_odd)
    m_firstOrder.x1 = m_firstOrder.y1 = 0.0;
  m_odd = odd;
}

template <class T>
void TFiltersCascade<T>::Design(double w, bool allPass) {
  const double s = std::sin(w);
  const double c = std::cos(w);
  for (int k = 0; k < m_usedSections; ++k) {
    // The poles of pole pair k; the low pass puts both zeros at half the
    // rate, the all-pass mirrors the poles.
    CCascadeSection& section = m_sections[k];
    const double alpha = s * m_damping[k];
    const double h = 1.0 + alpha;
    section.a1 = 2.0 * c / h;
    section.a2 = (alpha - 1.0) / h;
    if (allPass) {
      section.b0 = -section.a2;
      section.b1 = -section.a1;
      section.b2 = 1.0;
    } else {
      section.b1 = (1.0 - c) / h;
      section.b0 = section.b2 = section.b1 * 0.5;
    }
  }
  if (m_odd) {
    const double g = 1.0 / (1.0 + c + s);
    m_firstOrder.a1 = (1.0 + c - s) * g;
    if (allPass) {
      m_firstOrder.b0 = -m_firstOrder.a1;
      m_firstOrder.b1 = 1.0;
    } else {
      m_firstOrder.b0 = m_firstOrder.b1 = s * g;
    }
  }
}

template <class T>
void TFiltersCascade<T>::CopyCoefficients(const TFiltersCascade& other) {
  const int count = std::min(m_usedSections, other.m_usedSections);
  for (int k = 0; k < count; ++k) {
    CCascadeSection& to = m_sections[k];
    const CCascadeSection& from = other.m_sections[k];
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
  }
  m_firstOrder.b0 = other.m_firstOrder.b0;
  m_firstOrder.b1 = other.m_firstOrder.b1;
  m_firstOrder.a1 = other.m_firstOrder.a1;
}

template <class T>
void TFiltersCascade<T>::Reset() {
  for (int k = 0; k < GetAllocatedSections(); ++k) {
    CCascadeSection& section = m_sections[k];
    section.x1 = section.x2 = section.y1 = section.y2 = 0.0;
  }
  m_firstOrder.x1 = m_firstOrder.y1 = 0.0;
}

template <class T>
T TFiltersCascade<T>::Process(T x) {
  double v = static_cast<double>(x);
  for (int k = 0; k < m_usedSections; ++k) {
    CCascadeSection& s = m_sections[k];
    const double y = FlushedState((s.b0 * v + s.b1 * s.x1 + s.b2 * s.x2 + s.a2 * s.y2) + s.a1 * s.y1);
    s.x2 = s.x1;
    s.x1 = v;
    s.y2 = s.y1;
    s.y1 = y;
    v = y;
  }
  if (m_odd) {
    CCascadeFirstOrder& f = m_firstOrder;
    const double y = FlushedState((f.b0 * v + f.b1 * f.x1) + f.a1 * f.y1);
    f.x1 = v;
    f.y1 = y;
    v = y;
  }
  return FlushedSample<T>(v);
}

template <class T>
void TFiltersCascade<T>::ProcessBlock(const CBlockStream<T>& stream, int count) {
  TFiltersCascade* cascades[1] = {this};
  DispatchBlock<T, 1>(cascades, &stream, count);
}

template <class T>
void TFiltersCascade<T>::ProcessBlockPair(TFiltersCascade& second, const CBlockStream<T>& first,
                                          const CBlockStream<T>& other, int count) {
  if (second.m_usedSections != m_usedSections || second.m_odd != m_odd) {
    ProcessBlock(first, count);
    second.ProcessBlock(other, count);
    return;
  }
  TFiltersCascade* cascades[2] = {this, &second};
  const CBlockStream<T> streams[2] = {first, other};
  DispatchBlock<T, 2>(cascades, streams, count);
}

template class TFiltersCascade<float>;

} // namespace Orrin::Audio::DSP::Algorithm
