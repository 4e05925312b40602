#include "gui/LightWidget.h"

#include <algorithm>
#include <cmath>

#include "core/Containers.h"
#include "graphics/DrawSurface.h"
#include "graphics/MemoryDC.h"
#include "graphics/Region.h"
#include "gui/WindowHelpers.h"

namespace Orrin::GUI {

// ---- Construction ----

CLightWidget::CLightWidget() : m_cursor(CCursor::Create(kCursorArrow)) {}

CLightWidget::~CLightWidget() {
  m_deleted.Notify();
  // The children are whole widgets still and are told what they lose; this
  // one is not: what derives from it is gone already.
  m_destroying = true;
  RemoveAllChildren();
  if (IInputManager* manager = GetInputManager())
    manager->ReleaseWidget(*this, false);
  m_inputManager = nullptr;
  m_host = nullptr;
  if (m_parent)
    m_parent->RemoveChild(*this);
  m_cursor.reset();
}

void CLightWidget::ConnectGraphicsEvents() {
  Graphics::I2DGraphics& graphics = GetGraphics();
  if (auto* parts = graphics.GetRedrawPartsEventProvider())
    parts->AddListener(m_invalidateParts);
  else
    graphics.GetRedrawEventProvider().AddListener(m_invalidateRectangle);
  graphics.GetSizeChangedEventProvider().AddListener(m_sizeChangedCommand);
  m_shownSize = graphics.GetSize();
}

void CLightWidget::DisconnectGraphicsEvents() {
  if (m_graphicsGone)
    return;
  Graphics::I2DGraphics& graphics = GetGraphics();
  if (auto* parts = graphics.GetRedrawPartsEventProvider())
    parts->RemoveListener(&m_invalidateParts);
  else
    graphics.GetRedrawEventProvider().RemoveListener(&m_invalidateRectangle);
  graphics.GetSizeChangedEventProvider().RemoveListener(&m_sizeChangedCommand);
  m_finalSize = graphics.GetSize();
  m_graphicsGone = true;
}

// ---- Tree ----

IWidget* CLightWidget::GetHostWidget() { return m_parent ? m_parent->GetHostWidget() : m_host; }

IInputManager* CLightWidget::GetInputManager() { return m_parent ? m_parent->GetInputManager() : m_inputManager; }

void CLightWidget::LeaveInputManager(bool leaving) {
  IInputManager* manager = m_inputManager;
  m_host = nullptr;
  m_inputManager = nullptr;
  if (manager)
    manager->ReleaseWidget(*this, leaving);
}

void CLightWidget::SetParent(ILightWidget* parent, bool owned) {
  if (parent != m_parent) {
    if (m_parent)
      m_parent->RemoveChild(*this);
    m_parent = parent;
    if (parent)
      parent->AddChild(*this, owned);
  }
  LeaveInputManager(true);
}

void CLightWidget::SetHost(IWidget* host, IInputManager* inputManager) {
  if (m_parent) {
    ILightWidget* parent = m_parent;
    parent->RemoveChild(*this);
    m_parent = nullptr;
  }
  if (m_inputManager && m_inputManager != inputManager)
    LeaveInputManager(true);
  m_host = host;
  m_inputManager = inputManager;
}

CLightWidget::TChildren::iterator CLightWidget::Find(const ILightWidget& child) {
  // A light widget knows its place in the list of the parent that holds it
  // (kept from AddChild until it is taken out), so that a parent of
  // thousands of children does not walk them for each one added.
  if (const auto* light = dynamic_cast<const CLightWidget*>(&child))
    return light->m_placeOwner == this ? light->m_place : m_children.end();
  return std::find_if(m_children.begin(), m_children.end(),
                      [&child](const THolder* holder) { return holder->GetObject() == &child; });
}

void CLightWidget::Unplace(ILightWidget& child) {
  auto* light = dynamic_cast<CLightWidget*>(&child);
  if (light && light->m_placeOwner == this)
    light->m_placeOwner = nullptr;
}

void CLightWidget::AddChild(ILightWidget& child, bool owned) {
  child.SetParent(this, owned);
  auto found = Find(child);
  if (found != m_children.end()) {
    (*found)->SetOwned(owned);
    return;
  }
  m_children.push_back(new THolder(&child, owned));
  ++m_childrenChanges;
  if (auto* light = dynamic_cast<CLightWidget*>(&child)) {
    light->m_placeOwner = this;
    light->m_place = std::prev(m_children.end());
  }
  const C2DSize size = child.GetSize();
  const C2DPoint position = child.GetPosition();
  Invalidate({position.x, position.y, size.width, size.height});
}

bool CLightWidget::RemoveChild(ILightWidget& child) {
  auto found = Find(child);
  if (found == m_children.end())
    return false;
  THolder* holder = *found;
  const bool owned = holder->IsOwned();
  holder->SetOwned(false);
  if (IInputManager* manager = GetInputManager())
    manager->ReleaseWidget(child, true);
  Unplace(child);
  m_children.erase(found);
  ++m_childrenChanges;
  const C2DSize size = child.GetSize();
  const C2DPoint position = child.GetPosition();
  child.SetParent(nullptr, true);
  Invalidate({position.x, position.y, size.width, size.height});
  delete holder;
  return owned;
}

void CLightWidget::RemoveAllChildren() {
  // The list is emptied first: a child that leaves its parent while it is
  // taken out or deleted finds nothing to remove.
  TChildren children;
  children.swap(m_children);
  ++m_childrenChanges;
  for (THolder* holder : children)
    if (ILightWidget* child = holder->GetObject())
      Unplace(*child);
  IInputManager* manager = GetInputManager();
  for (THolder* holder : children) {
    ILightWidget* child = holder->GetObject();
    if (child) {
      if (manager)
        manager->ReleaseWidget(*child, true);
      const C2DSize size = child->GetSize();
      const C2DPoint position = child->GetPosition();
      Invalidate({position.x, position.y, size.width, size.height});
      child->SetParent(nullptr, true);
    }
    delete holder;
  }
}

Containers::I2WaysIterator<ILightWidget>* CLightWidget::GetChildren() {
  return new Containers::TStd2WaysIterator<ILightWidget, TChildren, Containers::TOwnershipConverter<ILightWidget>>(
      m_children);
}

const Graphics::I2DGraphics& CLightWidget::GetGraphics() const {
  return const_cast<CLightWidget*>(this)->GetGraphics();
}

void CLightWidget::BringToFront() {
  ILightWidget* parent = m_parent;
  if (!parent)
    return;
  if (auto* lightParent = dynamic_cast<CLightWidget*>(parent)) {
    // Moved within the list: the widget never leaves the tree, so it keeps
    // its owned flag, its focus, capture and hover.
    auto found = lightParent->Find(*this);
    if (found != lightParent->m_children.end()) {
      lightParent->m_children.splice(lightParent->m_children.end(), lightParent->m_children, found);
      ++lightParent->m_childrenChanges;
    }
  } else {
    const bool owned = parent->RemoveChild(*this);
    parent->AddChild(*this, owned);
  }
  if (IsVisible())
    InvalidateAll();
}

void CLightWidget::SetBuffered(bool buffered) {
  if (buffered == m_recursiveGraphics.m_buffered)
    return;
  m_recursiveGraphics.m_buffered = buffered;
  if (!buffered)
    m_recursiveGraphics.m_cache.reset();
}

// ---- Object ----

HWND CLightWidget::GetTopLevelWindowHandle() const {
  IWidget* host = const_cast<CLightWidget*>(this)->GetHostWidget();
  return host ? host->GetTopLevelWindowHandle() : nullptr;
}

bool CLightWidget::IsVisible() const {
  if (!m_visible)
    return false;
  IWidget* host = const_cast<CLightWidget*>(this)->GetHostWidget();
  return host && host->IsVisible();
}

void CLightWidget::SetVisible(bool visible) {
  if (visible == m_visible)
    return;
  if (IsVisible())
    InvalidateAll();
  m_visible = visible;
  InvalidateIfVisible();
  m_visibilityChanged.Notify();
}

void CLightWidget::InvalidateIfVisible() {
  if (IsVisible())
    InvalidateAll();
}

void CLightWidget::SetPosition(const C2DPoint& position) {
  if (position == m_position)
    return;
  InvalidateIfVisible();
  m_position = position;
  InvalidateIfVisible();
  m_positionChanged.Notify();
}

void CLightWidget::Move(const C2DPoint& offset) {
  if (offset == C2DPoint(0, 0))
    return;
  C2DPoint position = m_position;
  position += offset;
  SetPosition(position);
}

bool CLightWidget::IsTransparent() const { return GetGraphics().IsTransparent() || m_opacity < 1.0f; }

void CLightWidget::SetFocus(bool focus) {
  IInputManager* manager = GetInputManager();
  if (!manager)
    return;
  if (focus)
    manager->SetFocus(this);
  else if (manager->GetFocus() == this)
    manager->SetFocus(nullptr);
}

bool CLightWidget::HasFocus() const {
  IInputManager* manager = const_cast<CLightWidget*>(this)->GetInputManager();
  return manager && manager->GetFocus() == this;
}

void CLightWidget::SetOpacity(float opacity) {
  if (opacity == m_opacity)
    return;
  m_opacity = opacity;
  InvalidateIfVisible();
  m_opacityChanged.Notify();
}

void CLightWidget::SetEnabled(bool enabled) {
  if (enabled == m_enabled)
    return;
  m_enabled = enabled;
  UpdateWidgetState();
  m_enabledChanged.Notify();
}

C2DSize CLightWidget::GetSize() const { return m_graphicsGone ? m_finalSize : GetGraphics().GetSize(); }

void CLightWidget::SetSize(const C2DSize& size) {
  if (!m_graphicsGone)
    GetGraphics().SetSize(size);
}

// ---- Widget ----

void CLightWidget::SetAutoFocus(bool autoFocus) {
  if (autoFocus == m_lightMouseTarget.m_autoFocus)
    return;
  m_lightMouseTarget.m_autoFocus = autoFocus;
  if (autoFocus && m_lightMouseTarget.m_mouseOver)
    SetFocus(true);
}

bool CLightWidget::HitTest(const C2DPoint& point) { return GetGraphics().HitTest(point); }

namespace {

C2DRectangle AreaInParent(ILightWidget& widget) {
  const C2DSize size = widget.GetSize();
  const C2DPoint position = widget.GetPosition();
  return {position.x, position.y, size.width, size.height};
}

bool Intersects(const C2DRectangle& a, const C2DRectangle& b) { return !a.Intersect(b).IsEmpty(); }

// The smallest rectangle holding two rectangles that are not empty.
C2DRectangle Bounding(const C2DRectangle& a, const C2DRectangle& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

} // namespace

void CLightWidget::Invalidate(const C2DRectangle& rectangle) { InvalidateParts({&rectangle, 1}); }

std::vector<C2DRectangle> CLightWidget::OpaqueSiblingsAbove(const C2DRectangle& bounds) {
  // Most siblings lie elsewhere, and most over a graph are transparent: where
  // a sibling lies is asked first, as it is the cheaper question (one placed
  // past the bounds' right or bottom edge lies beside them whatever its size).
  std::vector<C2DRectangle> above;
  const int right = bounds.x + bounds.width;
  const int bottom = bounds.y + bounds.height;
  const auto consider = [&](ILightWidget* sibling) {
    if (!sibling)
      return;
    const C2DPoint position = sibling->GetPosition();
    if (position.x >= right || position.y >= bottom || !sibling->GetVisible())
      return;
    const C2DRectangle area = AreaInParent(*sibling);
    if (Intersects(bounds, area) && !sibling->IsTransparent())
      above.push_back(area);
  };
  if (IsPlacedInParent()) {
    // The parent's tracks, when they hold its children as they stand, are
    // the same siblings in a compact array (a walk of the list visits each
    // node and holder on the way to the widget).
    using STrack = CRecursiveGraphics::SChildTrack;
    if (const std::vector<STrack>* tracks = m_placeOwner->m_recursiveGraphics.MirroredTracks()) {
      const auto self = std::find_if(tracks->begin(), tracks->end(), [this](const STrack& track) {
        return track.child == static_cast<ILightWidget*>(this);
      });
      if (self != tracks->end()) {
        for (auto it = std::next(self); it != tracks->end(); ++it)
          consider(it->child);
        return above;
      }
    }
    for (auto it = std::next(m_place); it != m_placeOwner->m_children.end(); ++it)
      consider((*it)->GetObject());
    return above;
  }
  std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> siblings(m_parent->GetChildren());
  bool seen = false;
  for (siblings->MoveFirst(); !siblings->IsEnd(); siblings->MoveNext()) {
    ILightWidget* sibling = siblings->GetCurrent();
    if (seen)
      consider(sibling);
    else
      seen = sibling == this;
  }
  return above;
}

void CLightWidget::InvalidateParts(std::span<const C2DRectangle> parts) {
  if (!m_visible || m_destroying || std::all_of(parts.begin(), parts.end(), [](const C2DRectangle& part) {
        return part.IsEmpty();
      }))
    return;
  const auto moved = [this](C2DRectangle r) {
    r.x += m_position.x;
    r.y += m_position.y;
    return r;
  };
  if (!IsVisible()) {
    // Not shown (no host, or the host is hidden): nothing is repainted now,
    // but the caches on the way up must not show the old picture later.
    m_recursiveGraphics.Changed();
    if (m_parent)
      for (const C2DRectangle& part : parts)
        if (!part.IsEmpty())
          m_parent->Invalidate(moved(part));
    return;
  }
  if (m_parent) {
    // Each part moved into the parent, clipped to it and reduced by the
    // opaque siblings above this one (asked for once for all the parts).
    const C2DSize parentSize = m_parent->GetSize();
    std::vector<C2DRectangle> inParent;
    inParent.reserve(parts.size());
    C2DRectangle bounds;
    for (const C2DRectangle& part : parts) {
      if (part.IsEmpty())
        continue;
      const C2DRectangle r = moved(part).Intersect({0, 0, parentSize.width, parentSize.height});
      if (r.IsEmpty())
        continue;
      bounds = bounds.IsEmpty() ? r : Bounding(bounds, r);
      inParent.push_back(r);
    }
    const std::vector<C2DRectangle> above =
        inParent.empty() ? std::vector<C2DRectangle>() : OpaqueSiblingsAbove(bounds);
    std::size_t kept = 0;
    for (C2DRectangle r : inParent) {
      for (std::size_t i = 0; i < above.size() && !r.IsEmpty(); ++i)
        if (!r.Intersect(above[i]).IsEmpty())
          r.Subtract(above[i]);
      if (!r.IsEmpty())
        inParent[kept++] = r;
    }
    inParent.resize(kept);
    if (IsPlacedInParent())
      m_placeOwner->InvalidateParts(inParent);
    else
      for (const C2DRectangle& r : inParent)
        m_parent->Invalidate(r);
  } else if (m_host) {
    if (parts.size() == 1)
      m_host->Invalidate(parts[0]);
    else
      m_host->InvalidateRectangles(parts);
  }
  NotifyInvalidated(parts);
}

void CLightWidget::NotifyInvalidated(std::span<const C2DRectangle> parts) {
  for (const C2DRectangle& part : parts)
    if (!part.IsEmpty()) {
      m_invalidatedRectangle.Notify(part);
      m_invalidated.Notify();
    }
}

void CLightWidget::OnGraphicsSizeChanged() {
  // The area the widget leaves when it shrinks shows what lies below again;
  // then all of its new area.
  const C2DSize previous = m_shownSize;
  m_shownSize = GetGraphics().GetSize();
  if (previous.width > m_shownSize.width || previous.height > m_shownSize.height)
    Invalidate({0, 0, previous.width, previous.height});
  InvalidateAll();
}

void CLightWidget::InvalidateAll() {
  const C2DSize size = GetSize();
  Invalidate({0, 0, size.width, size.height});
}

void CLightWidget::SetCursor(const ICursor* cursor) { m_cursor.reset(cursor ? cursor->Clone() : nullptr); }

C2DPoint CLightWidget::GetPositionInWindow() {
  C2DPoint position = m_position;
  for (ILightWidget* w = m_parent; w; w = w->GetParent())
    position += w->GetPosition();
  return position;
}

C2DPoint CLightWidget::GetScreenPosition() { return GetWidgetScreenOrigin(*this); }

void CLightWidget::UpdateWidgetState() {
  EWidgetState state = kWidgetNormal;
  if (!m_enabled)
    state = kWidgetDisabled;
  else if (m_lightMouseTarget.m_mouseOver)
    state = kWidgetMouseOver;
  else if (HasFocus())
    state = kWidgetFocused;
  m_widgetState.SetValue(state);
}

// ---- Light mouse target ----

template <class E>
void CLightWidget::CLightMouseTarget::Pass(void (IMouseTarget::*call)(const E&), const E& event) {
  (m_widget.GetMouseTargetForwarder().*call)(event);
  m_widget.m_events.Notify(event);
}

void CLightWidget::CLightMouseTarget::SetMouseOver(bool over) {
  m_mouseOver = over;
  m_widget.UpdateWidgetState();
}

void CLightWidget::CLightMouseTarget::Press(void (IMouseTarget::*call)(const IMouseEvent&), const IMouseEvent& event) {
  SetMouseOver(true);
  Pass(call, event);
  m_widget.SetFocus(true);
}

void CLightWidget::CLightMouseTarget::OnLeftButtonDown(const IMouseEvent& event) {
  Press(&IMouseTarget::OnLeftButtonDown, event);
}
void CLightWidget::CLightMouseTarget::OnRightButtonDown(const IMouseEvent& event) {
  Press(&IMouseTarget::OnRightButtonDown, event);
}
void CLightWidget::CLightMouseTarget::OnLeftButtonUp(const IMouseEvent& event) {
  Pass(&IMouseTarget::OnLeftButtonUp, event);
}
void CLightWidget::CLightMouseTarget::OnLeftClick(const IMouseEvent& event) { Pass(&IMouseTarget::OnLeftClick, event); }
void CLightWidget::CLightMouseTarget::OnLeftDoubleClick(const IMouseEvent& event) {
  Pass(&IMouseTarget::OnLeftDoubleClick, event);
}
void CLightWidget::CLightMouseTarget::OnRightButtonUp(const IMouseEvent& event) {
  Pass(&IMouseTarget::OnRightButtonUp, event);
}
void CLightWidget::CLightMouseTarget::OnRightClick(const IMouseEvent& event) {
  Pass(&IMouseTarget::OnRightClick, event);
}
void CLightWidget::CLightMouseTarget::OnRightDoubleClick(const IMouseEvent& event) {
  Pass(&IMouseTarget::OnRightDoubleClick, event);
}
void CLightWidget::CLightMouseTarget::OnMouseMove(const IMouseEvent& event) {
  Pass(&IMouseTarget::OnMouseMove, event);
}
void CLightWidget::CLightMouseTarget::OnMouseDrag(const IMouseEvent& event) {
  Pass(&IMouseTarget::OnMouseDrag, event);
}
void CLightWidget::CLightMouseTarget::OnMouseWheel(const IMouseWheelEvent& event) {
  Pass(&IMouseTarget::OnMouseWheel, event);
}

void CLightWidget::CLightMouseTarget::OnMouseEnter(const IMouseEvent& event) {
  SetMouseOver(true);
  Pass(&IMouseTarget::OnMouseEnter, event);
  m_widget.m_mouseOverChanged.Notify();
  if (!m_autoFocus)
    return;
  IWidget* host = m_widget.GetHostWidget();
  if (host && HoverMayTakeFocus(host->GetHandle()))
    m_widget.SetFocus(true);
}

void CLightWidget::CLightMouseTarget::OnMouseHover(const IMouseEvent& event) {
  SetMouseOver(true);
  Pass(&IMouseTarget::OnMouseHover, event);
  m_widget.m_mouseHover.Notify(event.GetPosition());
}

void CLightWidget::CLightMouseTarget::OnMouseLeave(const IEvent& event) {
  SetMouseOver(false);
  m_widget.GetMouseTargetForwarder().OnMouseLeave(event);
  m_widget.m_events.Notify(event);
  m_widget.m_mouseOverChanged.Notify();
}

// ---- Light keyboard target ----

void CLightWidget::CLightKeyboardTarget::OnKeyDown(const IKeyEvent& event) {
  m_widget.GetKeyboardTargetForwarder().OnKeyDown(event);
  m_widget.m_events.Notify(event);
}

void CLightWidget::CLightKeyboardTarget::OnKeyUp(const IKeyEvent& event) {
  m_widget.GetKeyboardTargetForwarder().OnKeyUp(event);
  m_widget.m_events.Notify(event);
}

void CLightWidget::CLightKeyboardTarget::OnHotKey(const IHotKeyEvent& event) {
  m_widget.GetKeyboardTargetForwarder().OnHotKey(event);
  m_widget.m_events.Notify(event);
}

bool CLightWidget::CLightKeyboardTarget::WantsKey(const IKeyEvent& event) {
  const bool wants = m_widget.GetKeyboardTargetForwarder().WantsKey(event);
  m_widget.m_events.Notify(event);
  return wants;
}

void CLightWidget::CLightKeyboardTarget::Focus(void (IKeyboardTarget::*call)(const IEvent&), const IEvent& event) {
  m_widget.UpdateWidgetState();
  (m_widget.GetKeyboardTargetForwarder().*call)(event);
  m_widget.m_events.Notify(event);
  m_widget.m_focusChanged.Notify();
}

void CLightWidget::CLightKeyboardTarget::OnSetFocus(const IEvent& event) { Focus(&IKeyboardTarget::OnSetFocus, event); }
void CLightWidget::CLightKeyboardTarget::OnKillFocus(const IEvent& event) {
  Focus(&IKeyboardTarget::OnKillFocus, event);
}

// ---- Recursive graphics ----

CLightWidget::CRecursiveGraphics::CRecursiveGraphics(CLightWidget& widget) : m_widget(widget) {
  widget.m_invalidatedRectangle.AddListener(m_relay);
}

CLightWidget::CRecursiveGraphics::~CRecursiveGraphics() { m_widget.m_invalidatedRectangle.RemoveListener(&m_relay); }

Core::IEventProvider& CLightWidget::CRecursiveGraphics::GetSizeChangedEventProvider() {
  return m_widget.GetGraphics().GetSizeChangedEventProvider();
}

bool CLightWidget::CRecursiveGraphics::IsTransparent() const { return m_widget.GetGraphics().IsTransparent(); }

void CLightWidget::CRecursiveGraphics::Relay(const C2DRectangle& rectangle) {
  Changed();
  m_redraw.Notify(rectangle);
}

bool CLightWidget::CRecursiveGraphics::HitTest(const C2DPoint& point) {
  if (m_widget.GetGraphics().HitTest(point))
    return true;
  for (THolder* holder : m_widget.m_children) {
    ILightWidget* child = holder->GetObject();
    if (!child)
      continue;
    const C2DPoint position = child->GetPosition();
    if (child->GetRecursiveGraphics().HitTest({point.x - position.x, point.y - position.y}))
      return true;
  }
  return false;
}

void CLightWidget::CRecursiveGraphics::DrawChild(Graphics::IDrawSurface& surface, const SChildTrack& track,
                                                 const Graphics::ISimple2DRegion& region, const C2DRectangle& box) {
  // A light child is first looked at as this paint's tracking saw it (a
  // parent may have a hundred children, most far from the region).
  if (track.light && (!track.key.visible || !Intersects(track.key.rectangle, box)))
    return;
  ILightWidget& child = *track.child;
  if (!child.GetVisible())
    return;
  const C2DPoint position = child.GetPosition();
  const C2DSize size = child.GetSize();
  // Outside the region's box: nothing of the region is left for it.
  if (!Intersects(box, {position.x, position.y, size.width, size.height}))
    return;
  std::unique_ptr<Graphics::ISimple2DRegion> part(region.Clone());
  if (!part)
    return;
  part->Offset({-position.x, -position.y});
  part->Intersect({0, 0, size.width, size.height});
  if (part->IsEmpty())
    return;
  surface.OffsetOrigin(position);
  child.GetRecursiveGraphics().Draw(surface, part.get());
  surface.OffsetOrigin({-position.x, -position.y});
}

void CLightWidget::CRecursiveGraphics::DrawTree(Graphics::IDrawSurface& surface,
                                                const Graphics::ISimple2DRegion& region) {
  TrackChildren();
  if (DrawWithBackdrop(surface, region))
    return;
  m_widget.GetGraphics().Draw(surface, &region);
  const C2DRectangle box = region.GetBoundingBox();
  for (const SChildTrack& track : m_tracks)
    DrawChild(surface, track, region, box);
}

// ---- Backdrops ----

namespace {

// A child counts as settled once it has not changed for this many paints of
// its parent; only settled children go into a backdrop.
constexpr std::uint64_t kSettledPaints = 2;
// Smaller opaque children are not worth a backdrop.
constexpr std::int64_t kMinBackdropPixels = 64 * 64;

int AlphaOfOpacity(float opacity) {
  const float scaled = opacity * 255.0f + 0.5f;
  return std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
}

bool Contains(const C2DRectangle& outer, const C2DRectangle& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

} // namespace

CLightWidget::CRecursiveGraphics::SLayerKey CLightWidget::CRecursiveGraphics::KeyOf(CLightWidget& widget,
                                                                                   const SLayerKey* previous) {
  SLayerKey key;
  key.generation = widget.m_recursiveGraphics.m_generation;
  key.visible = widget.m_visible;
  key.alpha = AlphaOfOpacity(widget.m_opacity);
  if (previous && previous->generation == key.generation && previous->visible == key.visible) {
    // The size and the transparency are the graphics' (objects apart from
    // the widget, asked through a few calls): a shown widget whose size
    // changes is invalidated, and a new transparency comes with a new
    // picture, so both stay as they were while the picture and the
    // visibility do.
    key.rectangle = {widget.m_position.x, widget.m_position.y, previous->rectangle.width,
                     previous->rectangle.height};
    key.opaque = previous->opaque;
    return key;
  }
  key.rectangle = widget.GetRectangle();
  key.opaque = !widget.IsTransparent();
  return key;
}

void CLightWidget::CRecursiveGraphics::Retrack(SChildTrack& track) {
  if (!track.light) {
    track.changedAt = m_paints;
    return;
  }
  const SLayerKey key = KeyOf(*track.light, &track.key);
  if (!(key == track.key)) {
    track.key = key;
    track.changedAt = m_paints;
  }
}

void CLightWidget::CRecursiveGraphics::TrackChildren() {
  ++m_paints;
  if (MirroredTracks()) {
    for (SChildTrack& track : m_tracks)
      Retrack(track);
    return;
  }
  std::size_t i = 0;
  for (THolder* holder : m_widget.m_children) {
    ILightWidget* child = holder->GetObject();
    if (!child)
      continue;
    if (i == m_tracks.size())
      m_tracks.emplace_back();
    SChildTrack& track = m_tracks[i++];
    if (track.child != child) {
      // A child new at this place: changed now.
      track.child = child;
      track.light = dynamic_cast<CLightWidget*>(child);
      track.key = track.light ? KeyOf(*track.light, nullptr) : SLayerKey{};
      track.changedAt = m_paints;
      continue;
    }
    Retrack(track);
  }
  m_tracks.resize(i);
  m_trackedChanges = m_widget.m_childrenChanges;
}

// The widget and its children drawn over a region, with a backdrop where the
// region meets the topmost large opaque child: everything below that child,
// the widget's own drawing included, is hidden there, so the backdrop (the
// child and the settled children above it, as composed when they last changed)
// is copied there, the rest of the region is drawn as usual, and the children
// above the backdrop are drawn over the whole region. False (nothing drawn)
// when no backdrop serves the region.
bool CLightWidget::CRecursiveGraphics::DrawWithBackdrop(Graphics::IDrawSurface& surface,
                                                        const Graphics::ISimple2DRegion& region) {
  const auto* simple = dynamic_cast<const Graphics::CSimple2DRegion*>(&region);
  if (!simple || !simple->GetHandle() || m_tracks.size() < 2)
    return false;
  const C2DRectangle box = region.GetBoundingBox();
  const auto settled = [&](const SChildTrack& track) {
    return track.light && m_paints - track.changedAt >= kSettledPaints;
  };
  // The anchor: the topmost large opaque child the region meets.
  std::size_t anchor = m_tracks.size();
  for (std::size_t i = m_tracks.size(); i-- > 0;) {
    const SLayerKey& key = m_tracks[i].key;
    if (!m_tracks[i].light || !key.visible || !key.opaque || key.alpha != 255 || !Intersects(key.rectangle, box))
      continue;
    if (std::int64_t(key.rectangle.width) * key.rectangle.height >= kMinBackdropPixels)
      anchor = i;
    break;
  }
  if (anchor == m_tracks.size() || !settled(m_tracks[anchor]))
    return false;
  const C2DRectangle area = m_tracks[anchor].key.rectangle;
  // The settled children above it, up to the first one over its area that
  // changes (or reaches beyond the area, or cannot be followed).
  std::size_t end = anchor + 1;
  for (; end < m_tracks.size(); ++end) {
    const SChildTrack& track = m_tracks[end];
    if (!track.light)
      break;
    const SLayerKey& key = track.key;
    if (!Intersects(key.rectangle, area))
      continue;
    if (!settled(track) || (key.visible && !Contains(area, key.rectangle)))
      break;
  }
  // Where the region meets the anchor, and the rest.
  Graphics::CSimple2DRegion inside(area);
  Graphics::CSimple2DRegion outside(Platform::CreateRectRgn(0, 0, 0, 0), true);
  if (!inside.GetHandle() || !outside.GetHandle())
    return false;
  Platform::CombineRgn(inside.GetHandle(), inside.GetHandle(), simple->GetHandle(), Platform::kRgnAnd);
  if (inside.IsEmpty())
    return false;
  Platform::CombineRgn(outside.GetHandle(), simple->GetHandle(), inside.GetHandle(), Platform::kRgnDiff);
  // The backdrop as it stands, or composed anew.
  bool current = m_backdrop && m_backdrop->layers.size() == end - anchor &&
                 m_backdrop->bitmap.GetSize() == C2DSize(area.width, area.height);
  for (std::size_t i = 0; current && i < end - anchor; ++i) {
    const SChildTrack& now = m_tracks[anchor + i];
    const SChildTrack& then = m_backdrop->layers[i];
    current = now.child == then.child &&
              (now.key == then.key ||
               (!Intersects(now.key.rectangle, area) && !Intersects(then.key.rectangle, area)));
  }
  if (!current && !ComposeBackdrop(surface, anchor, end))
    return false;
  // The widget's own drawing, where the backdrop leaves it to be seen (also
  // when that is nowhere: what it sets on the surface, the children find).
  m_widget.GetGraphics().Draw(surface, &outside);
  // Below the backdrop and beside it: the rest of the region.
  if (!outside.IsEmpty()) {
    const C2DRectangle outsideBox = outside.GetBoundingBox();
    for (std::size_t i = 0; i < end; ++i)
      DrawChild(surface, m_tracks[i], outside, outsideBox);
  }
  const C2DRectangle copied = inside.GetBoundingBox();
  surface.SaveState();
  surface.IntersectClip(copied);
  surface.DrawImage(m_backdrop->bitmap, C2DPoint(copied.x - area.x, copied.y - area.y), C2DPoint(copied.x, copied.y),
                    C2DSize(copied.width, copied.height));
  surface.RestoreState();
  for (std::size_t i = end; i < m_tracks.size(); ++i)
    DrawChild(surface, m_tracks[i], region, box);
  return true;
}

// Draws the anchor and the children above it up to end into the backdrop's
// bitmap, over the anchor's area, as they draw on the surface: through a
// plain device context over the bitmap, as light widgets draw into their
// window's buffer.
bool CLightWidget::CRecursiveGraphics::ComposeBackdrop(Graphics::IDrawSurface& surface, std::size_t anchor,
                                                       std::size_t end) {
  const C2DRectangle area = m_tracks[anchor].key.rectangle;
  if (!m_backdrop)
    m_backdrop = std::make_unique<SBackdrop>();
  m_backdrop->layers.clear();
  m_backdrop->bitmap.Resize(C2DSize(area.width, area.height));
  bool composed = false;
  {
    const Graphics::CBitmapDC memory(surface.GetDC(), m_backdrop->bitmap.GetHandle());
    if (memory) {
      Graphics::CDrawSurface layers(memory.Get());
      const Graphics::CSimple2DRegion whole(area);
      layers.OffsetOrigin(C2DPoint(-area.x, -area.y));
      // The widget's own drawing first, as on the surface (the anchor hides
      // it; what it leaves set on the device context, the children find).
      m_widget.GetGraphics().Draw(layers, &whole);
      for (std::size_t i = anchor; i < end; ++i)
        if (Intersects(m_tracks[i].key.rectangle, area))
          DrawChild(layers, m_tracks[i], whole, area);
      layers.DetachDC();
      composed = true;
    }
  }
  if (!composed) {
    m_backdrop.reset();
    return false;
  }
  m_backdrop->layers.assign(m_tracks.begin() + std::ptrdiff_t(anchor), m_tracks.begin() + std::ptrdiff_t(end));
  return true;
}

void CLightWidget::CRecursiveGraphics::Draw(Graphics::IDrawSurface& surface,
                                            const Graphics::ISimple2DRegion* region) {
  if (!m_widget.m_visible)
    return;
  const C2DSize size = m_widget.GetSize();
  const C2DRectangle area{0, 0, size.width, size.height};
  std::unique_ptr<Graphics::ISimple2DRegion> whole;
  const Graphics::ISimple2DRegion* working = region;
  if (!region || m_buffered) {
    whole = std::make_unique<Graphics::CSimple2DRegion>(area);
    working = whole.get();
  }

  surface.SaveState();
  surface.IntersectClip((region ? region : working)->GetBoundingBox());
  const int alpha = AlphaOfOpacity(m_widget.m_opacity);

  if (!m_buffered && alpha == 255) {
    DrawTree(surface, *working);
  } else if (!area.IsEmpty()) {
    if (m_cache && !(m_cache->GetSize() == size))
      m_cache.reset();
    if (!m_cache) {
      m_dirty = true;
      m_cache = std::make_unique<Graphics::CDIBBitmap>(32, size);
    }
    const bool transparent = m_widget.IsTransparent();
    if (m_dirty || !m_buffered) {
      std::unique_ptr<Graphics::IDrawSurface> cacheSurface(m_cache->CreateDrawSurface(nullptr));
      if (cacheSurface) {
        if (transparent)
          m_cache->Clear();
        DrawTree(*cacheSurface, *working);
        cacheSurface.reset();
        m_dirty = false;
      }
    }
    C2DRectangle destination = area;
    if (region)
      destination = destination.Intersect(region->GetBoundingBox());
    if (!destination.IsEmpty()) {
      const C2DPoint at{destination.x, destination.y};
      const C2DSize extent{destination.width, destination.height};
      if (transparent)
        surface.DrawImage(*m_cache, at, at, extent, static_cast<std::uint8_t>(alpha));
      else
        surface.DrawImage(*m_cache, at, at, extent);
    }
  }
  surface.RestoreState();
}

} // namespace Orrin::GUI
