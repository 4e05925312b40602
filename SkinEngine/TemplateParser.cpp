/*
 * Turns start and end elements into trees of nodes kept by id, and replays a tree into an element
 * handler with $name$ filled in from parameters. While recording, the recorder holds a stack of
 * raw pointers into a tree that the map owns, so that stack must be emptied before the map is. A
 * replay walks the tree with a stack of its own and pauses at the content node, so that the caller
 * can handle the using element's children before calling Resume. The map and its trees also go to
 * and from a stream, and reading applies the same depth limit as recording.
 */
#include "SkinEngine/TemplateParser.h"

#include <cstring>

#include "SkinEngine/AttributeReaders.h"
#include "core/NamedAttributesSerializer.h"
#include "core/Serialization.h"

namespace Orrin::SkinEngine {

namespace {

constexpr char kId[] = "id";

// Reads one child node at a given depth below the root being read.
class CNodeReader : public virtual Serialization::IDeSerialize {
public:
  CNodeReader(CTemplateNode& node, int depth) : m_node(node), m_depth(depth) {}
  // DeSerialize has no room for a depth, so this adapter carries it to Read. Handing the child
  // itself to ReadObject would restart its depth at 0, and the limit would never be reached.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override { return m_node.Read(stream, m_depth); }

private:
  CTemplateNode& m_node;
  int m_depth;
};

// Counts an instantiation in while it runs.
class CDepthScope {
public:
  explicit CDepthScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~CDepthScope() { --m_depth; }
  CDepthScope(const CDepthScope&) = delete;
  CDepthScope& operator=(const CDepthScope&) = delete;

private:
  int& m_depth;
};

// The attributes of a recorded element with $name$ replaced by the
// parameters. Out of line: the replay's own frame stays small, as replays run
// inside replays.
[[gnu::noinline]] void ExpandParameters(const IConstNamedAttributes& recorded, const IConstNamedAttributes& parameters,
                                        INamedAttributes& out, CExpansionBudget* budget) {
  const auto names = recorded.GetNames();
  const auto values = recorded.GetValues();
  Core::CCharString value;
  // Names and values come from two separate iterators that must advance together, or values would
  // land under the wrong names.
  for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next()) {
    const char* recordedValue = values->GetCurrent();
    if (!std::strchr(recordedValue, '$')) {
      out.SetValue(names->GetCurrent(), recordedValue);
      continue;
    }
    value.Assign(recordedValue);
    ExpandVariables(parameters, value, budget);
    out.SetValue(names->GetCurrent(), value.GetString());
  }
}

} // namespace

// Nodes

CTemplateNode::CTemplateNode(const char* name, const IConstNamedAttributes& attributes)
    : m_name(name), m_attributes(attributes) {}

CTemplateNode::~CTemplateNode() = default;

// The returned reference stays valid while m_children grows, because the vector moves only the
// pointers and not the nodes. The recorder's stack depends on this.
CTemplateNode& CTemplateNode::AddChild(std::unique_ptr<CTemplateNode> child) {
  m_children.push_back(std::move(child));
  return *m_children.back();
}

bool CTemplateNode::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = stream.WriteString("name", m_name.GetString());
  result = stream.WriteObject("attributes", Serialization::CSerializableNamedAttributes(
                                                static_cast<const IConstNamedAttributes&>(m_attributes))) &&
           result;
  result = stream.WriteInt("childrenCount", GetChildrenCount()) && result;
  for (int k = 0; k < GetChildrenCount(); ++k)
    stream.WriteObject(Serialization::IndexedKey("child", k).GetString(), GetChild(k));
  return result;
}

bool CTemplateNode::DeSerialize(const Serialization::IReadDataStream& stream) { return Read(stream, 0); }

bool CTemplateNode::Read(const Serialization::IReadDataStream& stream, int depth) {
  char* name = nullptr;
  bool result = stream.ReadString("name", name);
  if (result)
    m_name.Attach(name);
  Serialization::CSerializableNamedAttributes attributes(static_cast<INamedAttributes&>(m_attributes));
  result = stream.ReadObject("attributes", attributes) && result;
  int count = 0;
  result = stream.ReadInt("childrenCount", count) && result;
  if (!result || !Serialization::IsAcceptableCount(count))
    return false;
  // A node at depth 256 may exist but may not have children, which matches what RecordElement
  // accepts: the root plus 256 levels.
  if (count > 0 && depth >= kMaxDepth)
    return false;
  for (int k = 0; k < count; ++k) {
    auto child = std::make_unique<CTemplateNode>();
    CNodeReader reader(*child, depth + 1);
    // A child that cannot be read is dropped and makes the result false, but its later siblings
    // are still read.
    if (stream.ReadObject(Serialization::IndexedKey("child", k).GetString(), reader))
      AddChild(std::move(child));
    else
      result = false;
  }
  return result;
}

CTemplateRootNode::CTemplateRootNode(const char* id, const IConstNamedAttributes& defaults)
    : CTemplateNode(id, defaults) {
  // The id names the template and is no parameter default: $id$ gets a value from here only if the
  // using element passes an id.
  m_attributes.RemoveValue(kId);
}

std::unique_ptr<IParsedTemplateInstance> CTemplateRootNode::Instantiate(const IConstNamedAttributes& attributes,
                                                                        IParserElementHandler& handler) {
  auto instance = std::make_unique<CParsedTemplateRootNodeInstance>(handler, *this, attributes);
  bool finished = false;
  {
    // Counts only the first run, up to the end or the content node. If the handler instantiates
    // this same template from within that run, the depth reads 2 during the inner call.
    const CDepthScope depth(m_instantiationDepth);
    finished = instance->Resume();
  }
  if (finished)
    instance.reset();
  return instance;
}

// Replays

CParsedTemplateRootNodeInstance::CParsedTemplateRootNodeInstance(IParserElementHandler& handler,
                                                                 const CTemplateRootNode& root,
                                                                 const IConstNamedAttributes& attributes)
    : m_handler(handler), m_parameters(root.GetAttributes()) {
  const auto names = attributes.GetNames();
  const auto values = attributes.GetValues();
  // Runs after the defaults were taken over, so a given attribute wins: default size=1 with size=2
  // given expands $size$ to 2.
  for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
    m_parameters.SetValue(names->GetCurrent(), values->GetCurrent());
  m_frames.push_back(CFrame{&root, 0});
}

// For a root holding a (with child b), the content node and c, the first call emits start a, start
// b, end b, end a and returns false; the second emits start c, end c and returns true. If the
// content node lies inside a, the frame of a stays open and its end comes from the second call.
bool CParsedTemplateRootNodeInstance::Resume() {
  while (!m_frames.empty()) {
    CFrame& frame = m_frames.back();
    if (frame.next == frame.node->GetChildrenCount()) {
      // Copied out first, since pop_back invalidates the frame reference.
      const CTemplateNode* node = frame.node;
      m_frames.pop_back();
      if (!m_frames.empty()) // the root emits nothing
        m_handler.OnElementEnd(node->GetName());
      continue;
    }
    // The index advances before the content check, so the next Resume continues behind the content
    // node instead of stopping at it again. It also has to happen before the push below, which may
    // reallocate m_frames and leave frame dangling.
    const CTemplateNode& child = frame.node->GetChild(frame.next++);
    if (child.IsInnerContent())
      return false; // the using element's children go here
    // On the heap: replays run inside replays, and their frames add up.
    const auto attributes = std::make_unique<CNamedAttributes>();
    ExpandParameters(child.GetAttributes(), m_parameters, *attributes, m_handler.GetExpansionBudget());
    m_frames.push_back(CFrame{&child, 0});
    m_handler.OnRecordedElement(child.GetName(), *attributes, child.GetLine());
  }
  return true;
}

// The templates map

CTemplateRootNode* CTemplateParser::CTemplatesMap::Find(const char* id) const {
  if (!id)
    return nullptr;
  const auto found = m_templates.find(id);
  return found == m_templates.end() ? nullptr : found->second.get();
}

IParsedTemplate* CTemplateParser::CTemplatesMap::Get(const char* id) const { return Find(id); }

std::unique_ptr<IParsedTemplate> CTemplateParser::CTemplatesMap::Detach(const char* id) {
  if (!id)
    return nullptr;
  const auto found = m_templates.find(id);
  if (found == m_templates.end())
    return nullptr;
  // Ownership leaves the map entry before the erase, which would otherwise delete the tree.
  std::unique_ptr<IParsedTemplate> root(found->second.release());
  m_templates.erase(found);
  return root;
}

bool CTemplateParser::CTemplatesMap::Add(const char* id, std::unique_ptr<CTemplateRootNode> root) {
  if (!id || !root)
    return false;
  // The first template under an id wins. On a taken id, root is destroyed on return, so raw
  // pointers to it must not be used after false.
  return m_templates.try_emplace(Core::CCharString(id), std::move(root)).second;
}

bool CTemplateParser::CTemplatesMap::Serialize(Serialization::IWriteDataStream& stream) const {
  if (!stream.WriteInt("itemsCount", GetCount()))
    return false;
  int index = 0;
  // The map is unordered, so item numbers carry no meaning; each record brings its own id.
  for (const auto& [id, root] : m_templates) {
    const Serialization::TSerializableNamedPointer<CTemplateRootNode> record(id.GetString(), root.get());
    if (!stream.WriteObject(Serialization::IndexedKey("item", index++).GetString(), record))
      return false;
  }
  return true;
}

bool CTemplateParser::CTemplatesMap::DeSerialize(const Serialization::IReadDataStream& stream) {
  int count = 0;
  if (!stream.ReadInt("itemsCount", count) || !Serialization::IsAcceptableCount(count))
    return false;
  for (int index = 0; index < count; ++index) {
    auto root = std::make_unique<CTemplateRootNode>();
    Serialization::TSerializableNamedPointer<CTemplateRootNode> record(root.get());
    if (!stream.ReadObject(Serialization::IndexedKey("item", index).GetString(), record))
      return false;
    Add(record.GetName().GetString(), std::move(root));
  }
  return true;
}

// The recorder

CTemplateParser::CTemplateParser(const char* elementName, const char* innerContentName, Core::IMessageLog* log)
    : m_log(log), m_elementName(elementName), m_innerContentName(innerContentName) {}

CTemplateParser::~CTemplateParser() { Clear(); }

// Without an element name nothing counts as nested: m_nesting stays 0 and RecordElementEnd returns
// false for every name.
bool CTemplateParser::IsElementName(const char* name) const {
  return m_elementName.GetLength() > 0 && m_elementName == name;
}

bool CTemplateParser::BeginTemplate(const IConstNamedAttributes& attributes) {
  const char* id = attributes.GetValue(kId);
  if (!id) {
    if (m_log)
      m_log->Log(Core::IMessageLog::kError, "id attribute missing in template definition.", 0);
    return false;
  }
  // Checked before AddTemplate, which closes the current recording; a refused definition therefore
  // leaves that recording untouched.
  if (m_templates.Find(id)) {
    if (m_log) {
      Core::CCharString text("'");
      text.Append(id);
      text.Append("': template already defined.");
      m_log->Log(Core::IMessageLog::kError, text.GetString(), 0);
    }
    return false;
  }
  AddTemplate(id, attributes);
  return true;
}

bool CTemplateParser::EndTemplate() {
  CloseTo(0);
  return true;
}

void CTemplateParser::AddTemplate(const char* id, const IConstNamedAttributes& attributes) {
  CloseTo(0);
  auto root = std::make_unique<CTemplateRootNode>(id, attributes);
  CTemplateRootNode* node = root.get();
  // Only a stored node is opened. After a refusal the stack stays empty, and the elements that
  // follow are not recorded.
  if (m_templates.Add(id, std::move(root)))
    m_stack.push_back(node);
}

bool CTemplateParser::RecordElement(const char* name, const IConstNamedAttributes& attributes, int line) {
  // Counted before the early returns, because RecordElementEnd counts down for unrecorded and
  // skipped elements too.
  if (IsElementName(name))
    ++m_nesting;
  if (m_stack.empty())
    return true;
  // With the root and 256 levels open, the next element sets m_skipped to 1 and its child raises
  // it to 2; two ends bring it back to 0 with m_stack unchanged. Everything below a skipped
  // element is skipped as well.
  if (m_skipped > 0 || static_cast<int>(m_stack.size()) > CTemplateNode::kMaxDepth) {
    ++m_skipped;
    if (m_depthReported)
      return false;
    m_depthReported = true;
    if (m_log) {
      Core::CCharString text;
      text.Format("'%s': the recorded content nests elements more than %d deep; the deeper elements are left out.",
                  m_stack.front()->GetName(), CTemplateNode::kMaxDepth);
      m_log->Log(Core::IMessageLog::kError, text.GetString(), 0);
    }
    return false;
  }
  CTemplateNode& parent = *m_stack.back();
  std::unique_ptr<CTemplateNode> node;
  // Inside a nested definition the content element belongs to that definition, so it is kept as an
  // ordinary node and replayed like any other element. A second one at the outer level is also
  // kept that way, with a warning.
  if (!m_innerContentName.GetLength() || !(m_innerContentName == name) || m_nesting > 0) {
    node = std::make_unique<CTemplateNode>(name, attributes);
  } else if (m_innerContentUsed) {
    if (m_log) {
      Core::CCharString text(m_innerContentName);
      text.Append(": cannot be used multiple times within a TEMPLATE");
      m_log->Log(Core::IMessageLog::kWarning, text.GetString(), 0);
    }
    node = std::make_unique<CTemplateNode>(name, attributes);
  } else {
    node = std::make_unique<CTemplateContentNode>(name, attributes);
    m_innerContentUsed = true;
  }
  node->SetLine(line);
  m_stack.push_back(&parent.AddChild(std::move(node)));
  return true;
}

bool CTemplateParser::RecordElementEnd(const char* name) {
  // Skipped elements are the innermost open ones, so they end before any node on the stack.
  if (m_skipped > 0)
    --m_skipped;
  else if (!m_stack.empty())
    m_stack.pop_back();
  // True is also returned for the end of a nested definition, not just for the template's own.
  if (!IsElementName(name))
    return false;
  if (m_nesting > 0)
    --m_nesting;
  return true;
}

void CTemplateParser::CloseTo(int count) {
  // The open count never falls below 0, so a negative target would pop an empty stack.
  if (count < 0)
    count = 0;
  while (GetOpenCount() > count) {
    if (m_skipped > 0)
      --m_skipped;
    else
      m_stack.pop_back();
  }
  // These belong to a single template and must not carry over: a leftover m_innerContentUsed would
  // turn the next template's content element into an ordinary node.
  if (count == 0) {
    m_innerContentUsed = false;
    m_nesting = 0;
    m_depthReported = false;
  }
}

void CTemplateParser::Clear() {
  // The stack points into the trees, so it is emptied before they are deleted.
  CloseTo(0);
  m_templates.Clear();
}

} // namespace Orrin::SkinEngine
