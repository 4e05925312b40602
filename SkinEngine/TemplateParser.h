#pragma once
// Templates: pieces of a skin or model file recorded once and replayed
// wherever they are used, with the using element's attributes as parameters.
// A recorder (CTemplateParser) turns the start and end elements that the skin
// parser hands it into trees of nodes and keeps the finished trees by id; each
// tree can be replayed into an element handler as often as wanted. The skin
// parser records TEMPLATE bodies, REPEAT bodies and the content of collections
// this way.

#include <memory>
#include <unordered_map>
#include <vector>

#include "SkinEngine/ParserElementHandler.h"
#include "core/CharString.h"
#include "core/DataStream.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"

namespace Orrin::SkinEngine {

using Containers::CNamedAttributes;
using Containers::IConstNamedAttributes;
using Containers::INamedAttributes;

// A replay that stopped at the inner-content element of its template.
class IParsedTemplateInstance {
public:
  // Replays the rest of the template: the elements after the inner-content
  // element and the ends of the elements around it. True when the replay has
  // finished (at once when it had finished before).
  virtual bool Resume() = 0;
  virtual ~IParsedTemplateInstance() = default;
};

class IParsedTemplate {
public:
  // Replays the template into the handler. In every attribute value of the
  // recorded elements, $name$ is replaced by the value of the parameter name:
  // the template's defaults, overridden by the given attributes. Null when the
  // replay finished; the pending replay when it stopped at the inner-content
  // element, which the caller resumes once the using element's own children
  // have been handled. The template must outlive the pending replay.
  virtual std::unique_ptr<IParsedTemplateInstance> Instantiate(const IConstNamedAttributes& attributes,
                                                               IParserElementHandler& handler) = 0;
  // The number of Instantiate calls of this template under way.
  virtual int GetInstantiationDepth() const = 0;
  virtual ~IParsedTemplate() = default;
};

// Templates by id (case-sensitive).
class IParsedTemplatesMap : public virtual Serialization::ISerializable {
public:
  // The template, or null.
  virtual IParsedTemplate* Get(const char* id) const = 0;
  // Takes the template out of the map and hands it to the caller; null when
  // there is none.
  virtual std::unique_ptr<IParsedTemplate> Detach(const char* id) = 0;
};

// One recorded element: its name, its attributes as written (before any
// substitution) and its children.
//
// Stored as "name", "attributes" (count, then "0", "1", ... with "name" and
// "value") and "childrenCount", then the children as "child0", "child1", ...
// in this format. Reading refuses a tree deeper than kMaxDepth levels below
// the node read.
class CTemplateNode : public virtual Serialization::ISerializable {
public:
  // The deepest a recorded tree goes below its root: recordings leave deeper
  // elements out, and stored trees that go deeper are refused.
  static constexpr int kMaxDepth = 256;

  CTemplateNode() = default;
  CTemplateNode(const char* name, const IConstNamedAttributes& attributes);
  CTemplateNode(const CTemplateNode&) = delete;
  CTemplateNode& operator=(const CTemplateNode&) = delete;
  ~CTemplateNode() override;

  const char* GetName() const { return m_name.GetString(); }
  const CNamedAttributes& GetAttributes() const { return m_attributes; }
  // The element's line in the file it was recorded from; 0 when unknown (not
  // stored).
  int GetLine() const { return m_line; }
  void SetLine(int line) { m_line = line; }
  int GetChildrenCount() const { return static_cast<int>(m_children.size()); }
  const CTemplateNode& GetChild(int index) const { return *m_children[static_cast<size_t>(index)]; }
  CTemplateNode& AddChild(std::unique_ptr<CTemplateNode> child);

  // True for the place where a using element's children go.
  virtual bool IsInnerContent() const { return false; }

  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Reads a node and its subtree; children read back are ordinary nodes.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;
  // The same, for a node that lies depth levels below the root being read.
  bool Read(const Serialization::IReadDataStream& stream, int depth);

protected:
  Core::CCharString m_name;
  CNamedAttributes m_attributes;
  int m_line = 0;
  std::vector<std::unique_ptr<CTemplateNode>> m_children;
};

// The inner-content element of a template: the replay stops here.
class CTemplateContentNode : public CTemplateNode {
public:
  using CTemplateNode::CTemplateNode;
  bool IsInnerContent() const override { return true; }
};

// The root of a template: named by the template id, with the defaults of the
// parameters as attributes; its children are the recorded content.
class CTemplateRootNode : public CTemplateNode, public virtual IParsedTemplate {
public:
  CTemplateRootNode() = default;
  CTemplateRootNode(const char* id, const IConstNamedAttributes& defaults);

  std::unique_ptr<IParsedTemplateInstance> Instantiate(const IConstNamedAttributes& attributes,
                                                       IParserElementHandler& handler) override;
  int GetInstantiationDepth() const override { return m_instantiationDepth; }

private:
  int m_instantiationDepth = 0;
};

// The replay of one template. The walk over the tree keeps its own stack of
// open elements, so a deep tree costs no call depth.
class CParsedTemplateRootNodeInstance : public IParsedTemplateInstance {
public:
  // Parameters: the template's defaults, then every attribute given.
  CParsedTemplateRootNodeInstance(IParserElementHandler& handler, const CTemplateRootNode& root,
                                  const IConstNamedAttributes& attributes);

  // Replays until the end (true) or until the next inner-content element
  // (false).
  bool Resume() override;

private:
  struct CFrame {
    const CTemplateNode* node;
    int next; // the child to replay next
  };

  IParserElementHandler& m_handler;
  CNamedAttributes m_parameters;
  // The open elements, the root at the bottom (the root itself emits nothing).
  std::vector<CFrame> m_frames;
};

// The recorder of one kind of element (TEMPLATE, REPEAT, or none for
// recorded content).
class CTemplateParser {
public:
  class CTemplatesMap : public IParsedTemplatesMap {
  public:
    CTemplatesMap() = default;
    CTemplatesMap(const CTemplatesMap&) = delete;
    CTemplatesMap& operator=(const CTemplatesMap&) = delete;

    IParsedTemplate* Get(const char* id) const override;
    std::unique_ptr<IParsedTemplate> Detach(const char* id) override;
    // Stores the template under id; false, with the template dropped, when
    // the id is taken.
    bool Add(const char* id, std::unique_ptr<CTemplateRootNode> root);
    CTemplateRootNode* Find(const char* id) const;
    void Clear() { m_templates.clear(); }
    int GetCount() const { return static_cast<int>(m_templates.size()); }

    // "itemsCount", then per template "item<i>" with "name" (the id) and
    // "value" (the root node). A failed record ends the writing with false.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Adds the templates read to those present; an id already present keeps
    // its template. False when the count is missing or out of range, or when a
    // record cannot be read (the templates before it stay).
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

  private:
    std::unordered_map<Core::CCharString, std::unique_ptr<CTemplateRootNode>, CoreUtilities::CCharStringHash,
                       CoreUtilities::CCharStringEquals>
        m_templates;
  };

  // The element whose content is recorded (nested elements of that name are
  // nested definitions of the same kind) and the element that marks the place
  // of a using element's children; null or "" for none. The log may be null.
  CTemplateParser(const char* elementName, const char* innerContentName, Core::IMessageLog* log);
  CTemplateParser(const CTemplateParser&) = delete;
  CTemplateParser& operator=(const CTemplateParser&) = delete;
  virtual ~CTemplateParser();

  // Starts recording the template named by the attribute "id", with the other
  // attributes as its defaults. False, with an error logged and nothing
  // recorded, when "id" is missing or the id is taken.
  virtual bool BeginTemplate(const IConstNamedAttributes& attributes);
  // Ends the recording; the template stays in the map. True.
  virtual bool EndTemplate();
  // Records a start element under the open element. Nothing is recorded
  // while no template is being recorded. False when the element lies deeper
  // than CTemplateNode::kMaxDepth below the template (it is left out, with one
  // error per template). The line is the element's in its file (0: unknown);
  // its replays hand it on (IParserElementHandler::OnRecordedElement).
  virtual bool RecordElement(const char* name, const IConstNamedAttributes& attributes, int line = 0);
  // Records the end of the open element; true when the name is the
  // recorder's element name.
  virtual bool RecordElementEnd(const char* name);
  // Creates the template id with the attributes (but "id") as defaults,
  // stores it and opens it for recording.
  virtual void AddTemplate(const char* id, const IConstNamedAttributes& attributes);

  IParsedTemplatesMap& GetTemplatesMap() { return m_templates; }
  const IParsedTemplatesMap& GetTemplatesMap() const { return m_templates; }
  // Drops every template and any recording under way.
  void Clear();

  bool IsRecording() const { return GetOpenCount() > 0; }
  // The recorded elements that are open, the template's root included.
  int GetOpenCount() const { return static_cast<int>(m_stack.size()) + m_skipped; }
  // The nested elements of the recorder's own name that are open.
  int GetNestingCount() const { return m_nesting; }
  // Ends open elements until count are open (a file that stopped in the
  // middle of a recording); 0 ends the recording.
  void CloseTo(int count);

private:
  bool IsElementName(const char* name) const;

  CTemplatesMap m_templates;
  Core::IMessageLog* m_log;
  // The open nodes, the root of the template being recorded at the bottom.
  std::vector<CTemplateNode*> m_stack;
  Core::CCharString m_elementName;
  Core::CCharString m_innerContentName;
  bool m_innerContentUsed = false;
  int m_nesting = 0;
  // Open elements left out for their depth, and whether that was reported.
  int m_skipped = 0;
  bool m_depthReported = false;
};

} // namespace Orrin::SkinEngine
