// The model factory's handlers of the elements that connect objects: single
// links, multi-links and connections.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ModelFactoryInternals.h"
#include "SkinEngine/ParamAttributes.h"
#include "core/NumberText.h"
#include "datamodel/CurveAndStringLinks.h"
#include "datamodel/MultiLinks.h"
#include "datamodel/ParamLinks.h"
#include "datamodel/TimeLinks.h"
#include "math/formula/FormulaBuilders.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::SkinEngine {

namespace {

// The ids of a ';' list, as a multi-link's connections read them.
std::vector<CCharString> IdsOf(const char* list) {
  std::vector<CCharString> ids;
  ModelFactoryDetail::ForEachToken(list, [&ids](const char* id) { ids.emplace_back(id); });
  return ids;
}

// What a multi-link's list holds of empty ids ("a;;b", "a;", ";a"), for its
// error: "an empty id in from="a;;b" (id 2 of 3)"; empty when none. A list
// longer than kQuoted bytes is quoted up to there.
CCharString DescribeEmptyIds(const char* attribute, const char* list) {
  constexpr int kQuoted = 100;
  int ids = 0, empty = 0, first = 0;
  ModelFactoryDetail::ForEachToken(list, [&](const char* id) {
    ++ids;
    if (*id == '\0' && empty++ == 0)
      first = ids;
  });
  CCharString text;
  if (empty == 0)
    return text;
  const int length = static_cast<int>(std::strlen(list));
  if (empty == 1)
    text.Format("an empty id in %s=\"%.*s%s\" (id %d of %d)", attribute, kQuoted, list, length > kQuoted ? "..." : "",
                first, ids);
  else
    text.Format("%d empty ids in %s=\"%.*s%s\" (the first is id %d of %d)", empty, attribute, kQuoted, list,
                length > kQuoted ? "..." : "", first, ids);
  return text;
}

// The source and target kinds of a link class.
template <class S, class T>
struct TLinkEnds {
  using Source = S;
  using Target = T;
};
template <class S, class T>
TLinkEnds<S, T> SingleEndsOf(DataModel::TBaseCaptureObjectLink<S, T>*);
template <class S, class T>
TLinkEnds<S, T> MultiEndsOf(DataModel::TMultipleCaptureObjectLink<S, T>*);
template <class Link>
using TEndsOf = decltype(SingleEndsOf(static_cast<Link*>(nullptr)));
template <class Link>
using TMultiEndsOf = decltype(MultiEndsOf(static_cast<Link*>(nullptr)));

// Calls use with every id of a ';' list that is not empty, in order, as the
// connections read them.
template <class Use>
void ForEachNamedId(const CCharString& list, Use&& use) {
  ModelFactoryDetail::ForEachToken(list.GetString(), [&use](const char* id) {
    if (*id)
      use(id);
  });
}

// The connections of one multi-link to the ids of its lists, made together:
// the link writes its targets once, when every id is connected, instead of
// once for each. Each id is looked up and connected as a connect command
// does it (with its error for an id that names no object of the kind), and
// followed as the factory follows what it connects (`follow`, after the
// connection). Their number is counted first: when the linking budget has
// not enough left, none is made.
template <class Base>
class TMultiLinkConnections : public Core::TIReturnCommand<bool> {
public:
  using Source = typename TMultiEndsOf<Base>::Source;
  using Target = typename TMultiEndsOf<Base>::Target;

  TMultiLinkConnections(Base& link, ISkinDynamicObjectsDictionary* dictionary, const CCharString& sources,
                        const CCharString& targets, std::function<void(const char*)> follow)
      : m_link(link), m_dictionary(dictionary), m_sources(sources), m_targets(targets), m_follow(std::move(follow)) {
    ForEachNamedId(m_sources, [this](const char*) { ++m_count; });
    ForEachNamedId(m_targets, [this](const char*) { ++m_count; });
  }
  TMultiLinkConnections(const TMultiLinkConnections&) = delete;
  TMultiLinkConnections& operator=(const TMultiLinkConnections&) = delete;

  bool Execute() override {
    if (!m_link.GetLimits().SpendConnections(m_count))
      return false;
    m_link.DeferConnectionWrites(true);
    bool result = true;
    ForEachNamedId(m_sources, [&](const char* id) { result = Connect<Source>(id, &Base::AddSource) && result; });
    ForEachNamedId(m_targets, [&](const char* id) { result = Connect<Target>(id, &Base::AddTarget) && result; });
    m_link.DeferConnectionWrites(false);
    return result;
  }

private:
  template <class Capture>
  bool Connect(const char* id, void (Base::*add)(Capture*)) {
    Capture* found = m_dictionary ? FindDynamicObject<Capture>(id, *m_dictionary) : nullptr;
    if (!found)
      return false;
    (m_link.*add)(found);
    m_follow(id);
    return true;
  }

  Base& m_link;
  ISkinDynamicObjectsDictionary* m_dictionary;
  const CCharString m_sources;
  const CCharString m_targets;
  const std::function<void(const char*)> m_follow;
  long long m_count = 0;
};

} // namespace

template <class Link>
Link* CSkinModelFactory::CreateSingleLink(const IConstNamedAttributes& attributes, std::unique_ptr<Link> link) {
  CCharString from, to;
  if (!ReadLinkEnds(attributes, from, to))
    return nullptr;
  using Ends = TEndsOf<Link>;
  using Base = DataModel::TBaseCaptureObjectLink<typename Ends::Source, typename Ends::Target>;
  Link* raw = link.get();
  raw->GetLimits().SetLog(MakeElementLog());
  m_targetModel->AddLink(link.release(), kOwnedByModel);
  Queue<TConnectCommand, typename Ends::Source>(m_linkCommands, raw, &Base::SetSource, from.GetString(), raw);
  Queue<TConnectCommand, typename Ends::Target>(m_linkCommands, raw, &Base::SetTarget, to.GetString(), raw);
  RecordLinkEnds(SLinkEnds::EKind::kLink, raw, attributes.GetValue("id"), {from}, {to}, &raw->GetLimits(),
                 [raw] { return raw->FollowsSourcesAlone(); });
  raw->SetModifyOnly(AttributeEquals(attributes, "trigger_condition", "modify"));
  return raw;
}

template <class Owner>
bool CSkinModelFactory::PublishMode(const IConstNamedAttributes& attributes, Owner& owner) {
  CCharString fullName;
  const int flags = PropertyFlags(attributes, "mode", fullName);
  if (!flags)
    return true;
  const CParamInfo description(fullName.GetString(), 0.0f, Objects::kParamTypeBoolean, 1.0f,
                               owner.IsDiffMode() ? 1.0f : 0.0f, nullptr, nullptr, new CEnumToText("normal;diff", 0));
  using Wrapper = DataModel::TParamWrapper<Owner, bool, bool>;
  return m_targetModel->AddObject(fullName.GetString(),
                                  Wrapper::Create(&owner, description, &Owner::IsDiffMode, &Owner::SetDiffMode),
                                  flags, kOwnedByModel);
}

bool CSkinModelFactory::OnParamLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureParamLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureParamLink>());
  if (!link)
    return false;
  bool result = true;
  link->SetDiffMode(AttributeEquals(attributes, "mode", "diff"));
  if (const char* formula = attributes.GetValue("formula")) {
    const char* variable = attributes.GetValue("variable");
    if (!SpendFormula(attributes, "PARAM_LINK")) {
      result = false;
    } else if (Math::IFunction* function = CreateFunctionFromFormula(formula, variable ? variable : "x")) {
      link->SetResponseFunction(function);
    } else {
      Log(IMessageLog::kError, "Cannot create curve for link, invalid formula.");
      result = false;
    }
  } else {
    link->SetResponseCurve(ParseResponseCurve(attributes.GetValue("response_curve")));
  }
  result = ReadReverseState(*link, attributes, "") && result;
  result = ReadEnabledState(*link, attributes, "") && result;
  link->SetNormalized(AttributeEquals(attributes, "normalized", "true"));
  if (attributes.GetValue("id") && result)
    result = PublishMode(attributes, *link);
  return result;
}

bool CSkinModelFactory::OnParamToStringLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureParamToStringLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureParamToStringLink>());
  if (!link)
    return false;
  bool result = ReadEnabledState(*link, attributes, "");
  result = ReadValueToText(link->GetConverter(), attributes) && result;
  return result;
}

bool CSkinModelFactory::OnParamAnimatedLink(const IConstNamedAttributes& attributes) {
  System::ITimerProvider* timer = m_targetModel->GetTimerProvider();
  if (!timer) {
    CCharString from, to;
    if (!ReadLinkEnds(attributes, from, to))
      return false;
    Logf(IMessageLog::kError, "%s: cannot animate a link without a timer.", m_parser->GetCurrentElement());
    return false;
  }
  Objects::CCaptureParamTimeLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureParamTimeLink>(*timer, m_targetModel->GetClock()));
  if (!link)
    return false;
  bool result = ReadRefreshTime(*link, attributes);
  int duration = -1;
  if (ModelFactoryDetail::ReadIntAttribute(attributes, "duration_ms", duration) && duration != -1)
    link->SetDuration(duration);
  result = ReadEnabledState(*link, attributes, "") && result;
  return result;
}

bool CSkinModelFactory::OnCurveLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureCurveLink* link = CreateSingleLink(attributes, std::make_unique<Objects::CCaptureCurveLink>());
  return link && ReadEnabledState(*link, attributes, "");
}

bool CSkinModelFactory::OnStringLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureStringLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureStringLink>());
  return link && ReadEnabledState(*link, attributes, "");
}

// -- Multi-links --

template <class Link>
bool CSkinModelFactory::BuildMultiLinks(const IConstNamedAttributes& attributes, Link& link) {
  using Ends = TMultiEndsOf<Link>;
  using Base = DataModel::TMultipleCaptureObjectLink<typename Ends::Source, typename Ends::Target>;
  link.GetLimits().SetLog(MakeElementLog());
  link.SetModifyOnly(AttributeEquals(attributes, "trigger_condition", "modify"));
  CCharString from, to;
  if (!ReadLinkEnds(attributes, from, to))
    return false;
  if (!SpendConnections(from.GetString(), to.GetString()))
    return false;
  // An empty id names no object: the error names the element, its line and
  // where the id lies, and the link is connected to the others.
  bool idsNamed = true;
  for (const auto& [name, list] : {std::pair{"from", &from}, std::pair{"to", &to}}) {
    const CCharString empty = DescribeEmptyIds(name, list->GetString());
    if (empty.GetLength() > 0) {
      Logf(IMessageLog::kError, "%s: invalid link, %s.", ElementOrigin().GetString(), empty.GetString());
      idsNamed = false;
    }
  }
  m_linkCommands.push_back(new TMultiLinkConnections<Base>(
      link, m_dictionary, from, to, [this, &link](const char* id) { Follow(id, &link); }));
  RecordLinkEnds(std::is_same_v<Link, Objects::CMultipleCaptureParamLink> ? SLinkEnds::EKind::kParamGroup
                                                                          : SLinkEnds::EKind::kLink,
                 &link, attributes.GetValue("id"), IdsOf(from.GetString()), IdsOf(to.GetString()),
                 &link.GetLimits(), [&link] { return link.FollowsSourcesAlone(); });
  return ReadEnabledState(link, attributes, "") && idsNamed;
}

bool CSkinModelFactory::OnParamMultiLink(const IConstNamedAttributes& attributes) {
  auto* link = new Objects::CMultipleCaptureParamLink();
  m_targetModel->AddLink(link, kOwnedByModel);
  bool result = BuildMultiLinks(attributes, *link);
  link->SetMuxFunction(ReadParamMuxFunction(attributes));
  link->SetNormalized(AttributeEquals(attributes, "normalized", "true"));
  result = ReadReverseState(*link, attributes, "") && result;
  float bound = 0.0f;
  if (const char* low = attributes.GetValue("trigger_min")) {
    bound = 0.0f;
    Core::ParseNumber(low, bound);
    link->SetTriggerMinimum(bound);
  }
  if (const char* high = attributes.GetValue("trigger_max")) {
    bound = 0.0f;
    Core::ParseNumber(high, bound);
    link->SetTriggerMaximum(bound);
  }
  return result;
}

bool CSkinModelFactory::OnCurveMultiLink(const IConstNamedAttributes& attributes) {
  auto* link = new Objects::CMultipleCaptureCurveLink();
  m_targetModel->AddLink(link, kOwnedByModel);
  const bool result = BuildMultiLinks(attributes, *link);
  if (const auto operation = ReadCurveMuxOperation(attributes))
    link->SetOperation(*operation);
  return result;
}

bool CSkinModelFactory::OnStringMultiLink(const IConstNamedAttributes& attributes) {
  auto* link = new Objects::CMultipleCaptureStringLink();
  m_targetModel->AddLink(link, kOwnedByModel);
  const bool result = BuildMultiLinks(attributes, *link);
  const char* separator = attributes.GetValue("separator");
  if (std::strcmp(separator ? separator : "", link->GetSeparator()) != 0)
    link->SetSeparator(separator ? separator : "");
  return result;
}

bool CSkinModelFactory::SpendConnections(const char* sources, const char* targets) {
  // As many connections as ids: one more than the separators of each list.
  const auto ids = [](const char* list) {
    return 1 + static_cast<long long>(std::count(list, list + std::strlen(list), ';'));
  };
  m_connections += ids(sources) + ids(targets);
  const long long left = DataModel::CLinkWorkBudget::GetConnectionsLeft();
  if (m_connections <= left)
    return true;
  if (m_parser) {
    CCharString reason;
    reason.Format("the multi-links connect more than %lld objects (one for each id of their lists), more than the "
                  "linking budget allows; the skin is refused",
                  left);
    m_parser->StopParse(m_parser->GetCurrentElement(), reason.GetString());
  }
  return false;
}

// -- Connections --

bool CSkinModelFactory::OnParamConnection(const IConstNamedAttributes& attributes) {
  CCharString id1, id2;
  if (!ReadConnectionEnds(attributes, id1, id2))
    return false;
  auto* connection = new Objects::CCaptureParamConnection();
  connection->GetLimits().SetLog(MakeElementLog());
  m_targetModel->AddLink(connection, kOwnedByModel);
  Queue<TConnectCommand, Objects::ICaptureParam>(m_linkCommands, connection,
                                                 &Objects::CCaptureParamConnection::SetParam1, id1.GetString(),
                                                 connection);
  Queue<TConnectCommand, Objects::ICaptureParam>(m_linkCommands, connection,
                                                 &Objects::CCaptureParamConnection::SetParam2, id2.GetString(),
                                                 connection);
  RecordLinkEnds(SLinkEnds::EKind::kConnection, connection, attributes.GetValue("id"), {id1, id2}, {id1, id2});
  connection->SetResponseCurve(ParseResponseCurve(attributes.GetValue("response_curve")));
  connection->SetDiffMode(AttributeEquals(attributes, "mode", "diff"));
  connection->SetConstraint(!AttributeEquals(attributes, "constraint", "false"));
  bool readers = ReadReverseState(*connection, attributes, "");
  readers = ReadEnabledState(*connection, attributes, "") && readers;
  connection->SetNormalized(AttributeEquals(attributes, "normalized", "true"));
  bool result = readers;
  if (attributes.GetValue("id") && readers)
    result = PublishMode(attributes, *connection);
  return result;
}

// -- Links that feed their own sources --

namespace {

// The strongly connected component of each node of a directed graph, by
// Tarjan's algorithm without recursion (a chain of links as long as a file
// may make does not reach the stack's end).
std::vector<int> StronglyConnectedComponents(const std::vector<std::vector<int>>& next) {
  const int count = static_cast<int>(next.size());
  std::vector<int> order(count, -1), low(count, 0), component(count, -1);
  std::vector<int> open;
  std::vector<bool> isOpen(count, false);
  // The nodes being walked, with the position of the next edge to follow.
  std::vector<std::pair<int, std::size_t>> walk;
  int visited = 0;
  int components = 0;
  const auto enter = [&](int node) {
    order[node] = low[node] = visited++;
    open.push_back(node);
    isOpen[node] = true;
    walk.emplace_back(node, 0);
  };
  for (int root = 0; root < count; ++root) {
    if (order[root] != -1)
      continue;
    enter(root);
    while (!walk.empty()) {
      const int node = walk.back().first;
      if (walk.back().second < next[node].size()) {
        const int to = next[node][walk.back().second++];
        if (order[to] == -1)
          enter(to);
        else if (isOpen[to])
          low[node] = std::min(low[node], order[to]);
        continue;
      }
      walk.pop_back();
      if (!walk.empty())
        low[walk.back().first] = std::min(low[walk.back().first], low[node]);
      if (low[node] != order[node])
        continue;
      int member = -1;
      do {
        member = open.back();
        open.pop_back();
        isOpen[member] = false;
        component[member] = components;
      } while (member != node);
      ++components;
    }
  }
  return component;
}

// The graph of what feeds what over the ends of links (and of the other
// objects that follow objects): node i, below their number, is entry i, with
// an edge from each of its sources (and, when asked, from each of its
// settings) and to each of its targets; the objects follow, one node each,
// however many ids name them. Ids are read whole, as the connections read
// them.
struct SFeedGraph {
  std::vector<std::vector<int>> next;
  // Entry i's target nodes, sorted, each once.
  std::vector<std::vector<int>> targets;
  // Entry i's settings nodes (when asked for).
  std::vector<std::vector<int>> settings;
  std::unordered_map<const Runtime::IDynamicObject*, int> objects;
  // The strongly connected component of each node.
  std::vector<int> component;

  // The node of an object the entries name; -1 for an id that names none.
  int NodeOf(ISkinDynamicObjectsDictionary& dictionary, const CCharString& id) const {
    const auto found = objects.find(dictionary.Get(id.GetString()));
    return found == objects.end() ? -1 : found->second;
  }
};

template <class Ends>
SFeedGraph MakeFeedGraph(const std::vector<const Ends*>& entries, ISkinDynamicObjectsDictionary& dictionary,
                         bool withSettings) {
  SFeedGraph graph;
  graph.next.resize(entries.size());
  graph.targets.resize(entries.size());
  graph.settings.resize(entries.size());
  const auto nodeOf = [&](const CCharString& id) {
    const Runtime::IDynamicObject* object = dictionary.Get(id.GetString());
    if (!object)
      return -1;
    const auto [found, added] = graph.objects.try_emplace(object, static_cast<int>(graph.next.size()));
    if (added)
      graph.next.emplace_back();
    return found->second;
  };
  for (std::size_t entry = 0; entry < entries.size(); ++entry) {
    for (const CCharString& id : entries[entry]->sources) {
      if (const int node = nodeOf(id); node >= 0)
        graph.next[node].push_back(static_cast<int>(entry));
    }
    for (std::size_t s = 0; withSettings && s < entries[entry]->settings.size(); ++s) {
      if (const int node = nodeOf(entries[entry]->settings[s]); node >= 0) {
        graph.next[node].push_back(static_cast<int>(entry));
        graph.settings[entry].push_back(node);
      }
    }
    std::vector<int>& targets = graph.targets[entry];
    for (const CCharString& id : entries[entry]->targets) {
      if (const int node = nodeOf(id); node >= 0)
        targets.push_back(node);
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    graph.next[entry].insert(graph.next[entry].end(), targets.begin(), targets.end());
  }
  graph.component = StronglyConnectedComponents(graph.next);
  return graph;
}

} // namespace

void CSkinModelFactory::RecordLinkEnds(SLinkEnds::EKind kind, DataModel::IDisconnectAndPause* link,
                                       const char* linkId, std::vector<CCharString> sources,
                                       std::vector<CCharString> targets, DataModel::CLinkLimits* limits,
                                       std::function<bool()> followsSourcesAlone) {
  SLinkEnds& ends = m_linkEnds.emplace_back();
  ends.kind = kind;
  ends.link = link;
  ends.origin = ElementOrigin();
  ends.sources = std::move(sources);
  ends.targets = std::move(targets);
  // The settings that the links publish under their id (ReadEnabledState,
  // ReadReverseState, PublishMode, ReadRefreshTime).
  if (linkId && *linkId) {
    for (const char* setting : {"enabled", "reverse", "mode", "refresh_time_ms"}) {
      CCharString name(linkId);
      name.Append(".");
      name.Append(setting);
      ends.settings.push_back(std::move(name));
    }
  }
  ends.limits = limits;
  ends.followsSourcesAlone = std::move(followsSourcesAlone);
}

void CSkinModelFactory::RecordFollower(std::vector<CCharString> sources, std::vector<CCharString> targets,
                                       bool followsSourcesAlone) {
  SLinkEnds& ends = m_followerEnds.emplace_back();
  ends.sources = std::move(sources);
  ends.targets = std::move(targets);
  if (followsSourcesAlone)
    ends.followsSourcesAlone = [] { return true; };
}

void CSkinModelFactory::OrderLinks(DataModel::CLinkWorkBudget& pass) {
  if (m_linkEnds.empty() || !m_dictionary)
    return;
  // The graph over the links and then the other objects that follow
  // objects.
  std::vector<const SLinkEnds*> entries;
  for (const SLinkEnds& ends : m_linkEnds)
    entries.push_back(&ends);
  for (const SLinkEnds& ends : m_followerEnds)
    entries.push_back(&ends);
  const int entryCount = static_cast<int>(entries.size());
  const SFeedGraph graph = MakeFeedGraph(entries, *m_dictionary, true);
  const std::vector<std::vector<int>>& next = graph.next;
  const std::vector<int>& component = graph.component;
  const int nodeCount = static_cast<int>(next.size());
  std::vector<int> writers(next.size(), 0);
  for (const std::vector<int>& targets : graph.targets) {
    for (const int node : targets)
      ++writers[node];
  }
  std::vector<int> sizes(next.size(), 0);
  for (int node = 0; node < nodeCount; ++node)
    ++sizes[component[node]];
  // What the order of the changes matters to: a cycle, whose members follow
  // one another as the changes come; something whose write depends on more
  // than its sources' present values (a link in diff mode adds the changes
  // up, a modify-only one writes when one differs from the last it saw, a
  // trigger window lets some through, an animation starts at each, a link
  // whose settings something writes writes each change as it is set then);
  // an object that several write, which ends at the value written last.
  // They and everything that leads to them (what writes a link's settings
  // included) follow every change at once.
  std::vector<std::vector<int>> previous(next.size());
  for (int node = 0; node < nodeCount; ++node) {
    for (const int to : next[node])
      previous[to].push_back(node);
  }
  std::vector<bool> kept(next.size(), false);
  std::vector<int> walk;
  const auto settingsWritten = [&](int entry) {
    return std::any_of(graph.settings[entry].begin(), graph.settings[entry].end(),
                       [&](int setting) { return writers[setting] > 0; });
  };
  for (int node = 0; node < nodeCount; ++node) {
    const bool sensitive = sizes[component[node]] >= 2 ||
                           (node < entryCount && !(entries[node]->followsSourcesAlone &&
                                                   entries[node]->followsSourcesAlone())) ||
                           (node < entryCount && settingsWritten(node)) ||
                           (node >= entryCount && writers[node] >= 2);
    if (sensitive) {
      kept[node] = true;
      walk.push_back(node);
    }
  }
  while (!walk.empty()) {
    const int node = walk.back();
    walk.pop_back();
    for (const int from : previous[node]) {
      if (!kept[from]) {
        kept[from] = true;
        walk.push_back(from);
      }
    }
  }
  // The components are numbered from the last ones the edges lead to:
  // counted down, each link's place comes after those of the links that
  // write its sources.
  const int components = nodeCount > 0 ? *std::max_element(component.begin(), component.end()) + 1 : 0;
  for (int link = 0; link < static_cast<int>(m_linkEnds.size()); ++link) {
    if (!kept[link] && entries[link]->limits)
      pass.Order(*entries[link]->limits, components - 1 - component[link]);
  }
}

void CSkinModelFactory::WarnOfFeedingLinks() {
  const std::vector<SLinkEnds> links = std::exchange(m_linkEnds, {});
  if (links.empty() || !m_dictionary)
    return;
  // The graph over the links alone.
  std::vector<const SLinkEnds*> entries;
  for (const SLinkEnds& ends : links)
    entries.push_back(&ends);
  const int linkCount = static_cast<int>(links.size());
  const SFeedGraph graph = MakeFeedGraph(entries, *m_dictionary, false);
  const std::vector<std::vector<int>>& next = graph.next;
  const std::vector<int>& component = graph.component;
  // A link lies on a cycle when its component holds more than itself. A
  // group's or a connection's own cycles are what they are made for: a group
  // is named only on a cycle through a plain link.
  std::vector<int> sizes(next.size(), 0), plainLinks(next.size(), 0);
  for (int node = 0; node < static_cast<int>(next.size()); ++node)
    ++sizes[component[node]];
  for (int link = 0; link < linkCount; ++link)
    plainLinks[component[link]] += links[link].kind == SLinkEnds::EKind::kLink;
  for (int link = 0; link < linkCount; ++link) {
    const SLinkEnds& ends = links[link];
    const int own = component[link];
    // A restore leaves what it restored as it was saved for every link on a
    // cycle, a group's and a connection's too: applied once more, such a
    // link would make another value of it.
    if (sizes[own] >= 2 && ends.link)
      m_targetModel->HoldOnRestore(ends.link);
    if (ends.kind == SLinkEnds::EKind::kConnection || sizes[own] < 2 ||
        (ends.kind == SLinkEnds::EKind::kParamGroup && plainLinks[own] == 0))
      continue;
    // The source it writes itself, else one that its targets reach.
    const CCharString* fed = nullptr;
    bool direct = false;
    for (std::size_t s = 0; s < ends.sources.size() && !direct; ++s) {
      const int node = graph.NodeOf(*m_dictionary, ends.sources[s]);
      if (node < 0 || component[node] != own)
        continue;
      direct = std::binary_search(graph.targets[link].begin(), graph.targets[link].end(), node);
      if (!fed || direct)
        fed = &ends.sources[s];
    }
    if (!fed)
      continue;
    Logf(IMessageLog::kWarning,
         "%s: the link feeds its own source \"%s\" (%s): each value it passes on comes back to it, "
         "and what it makes may grow at every change.",
         ends.origin.GetString(), fed->GetString(), direct ? "it writes it" : "through other links");
  }
}

} // namespace Orrin::SkinEngine
