// The window system's clipboard joined to the X server's CLIPBOARD selection
// while a presenter runs, with a second X client as the other program: text
// copied here is read there as UTF8_STRING, STRING and TEXT; text the other
// program holds is pasted here (checked, bounded, in time or not at all).

#include <atomic>
#include <thread>

#include "platform/gui/ClipboardProvider.h"
#include "tests/platform/presenter/PresenterTestSupport.h"
#include "tests/platform/presenter/XTestInput.h"

namespace Orrin::Platform::Testing {
namespace {

// Exercises the clipboard in both directions on one X server. For copying, a test sets text and
// then calls Convert, which asks for the selection on the test's own connection while pumping the
// presenter on the same thread. For pasting, COtherOwner claims the selection and answers from its
// own thread, because the test thread is then inside the clipboard call and cannot serve requests.
// Ownership decides which way text flows, so the tests establish or wait for an owner before they
// read.
constexpr int kWaitMilliseconds = 300;

class CPresenterClipboardTest : public CPresenterTest {
protected:
  void SetUp() override {
    CPresenterTest::SetUp();
    if (!m_display)
      return;
    // Never mapped: it only names this client as requestor, receives SelectionNotify and holds the
    // property with the answer.
    m_requestor = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
  }

  void Configure(SPresenterOptions& options) const override { options.clipboardWaitMilliseconds = kWaitMilliseconds; }

  Atom AtomOf(const char* name) { return XInternAtom(m_display, name, False); }

  struct SConverted {
    // Stays true on a timeout as well as on a refusal; the failed expectation in Convert tells the
    // two apart.
    bool refused = true;
    Atom type = None;
    int format = 0;
    std::string bytes;
    std::vector<Atom> atoms; // format 32
  };

  // Asks the clipboard's owner for the target as the other program would,
  // running the presenter until the answer comes.
  SConverted Convert(const char* target) {
    const Atom property = AtomOf("OTHER_PROGRAM_PASTE");
    XConvertSelection(m_display, m_clipboard, AtomOf(target), property, m_requestor, CurrentTime);
    XEvent event{};
    // The check returns at once when no event is there, so pumping goes on. A blocking XNextEvent
    // would hang, since the presenter that must answer runs on this same thread.
    const bool answered =
        PumpUntil([&] { return XCheckTypedWindowEvent(m_display, m_requestor, SelectionNotify, &event) == True; });
    SConverted converted;
    EXPECT_TRUE(answered) << target;
    if (!answered || event.xselection.property == None)
      return converted;
    converted.refused = false;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB is read. Passing True deletes the property
    // once it is read to the end, which keeps one answer from being taken for the next under the
    // same property name.
    if (XGetWindowProperty(m_display, m_requestor, property, 0, 1 << 20, True, AnyPropertyType, &converted.type,
                           &converted.format, &count, &after, &data) == Success &&
        data) {
      if (converted.format == 8)
        converted.bytes.assign(reinterpret_cast<const char*>(data), count);
      else if (converted.format == 32)
        converted.atoms.assign(reinterpret_cast<const Atom*>(data), reinterpret_cast<const Atom*>(data) + count);
      XFree(data);
    }
    return converted;
  }

  std::string ClipboardText() {
    // One byte more for the terminator: a text of 5 bytes gets a buffer of 6, and the returned
    // count, which leaves the terminator out, trims it again.
    std::string text(std::size_t(GetClipboardTextLength()) + 1, '\0');
    text.resize(std::size_t(GetClipboardText(text.data(), int(text.size()))));
    return text;
  }

  Window m_requestor = 0;
  Atom m_clipboard = None;
};

// Another program on a connection and thread of its own, owning CLIPBOARD
// and answering requests for UTF8_STRING (and STRING) as it is told.
class COtherOwner {
public:
  // kStringOnly refuses UTF8_STRING, so the paste has to fall back to STRING; kNever counts the
  // request and sends nothing, not even a refusal.
  enum class EAnswer { kUtf8, kStringOnly, kNever };

  COtherOwner(const std::string& display, std::string bytes, EAnswer answer)
      : m_bytes(std::move(bytes)), m_answer(answer) {
    m_display = XOpenDisplay(display.c_str());
    if (!m_display)
      return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(m_display, XInternAtom(m_display, "CLIPBOARD", False), m_window, CurrentTime);
    // The server has processed the claim before the constructor returns, so a paste right after it
    // finds this owner. From here until the join only the thread uses the connection.
    XSync(m_display, False);
    m_thread = std::thread([this] { Serve(); });
  }

  ~COtherOwner() {
    // The thread must end before the connection closes under it. Closing destroys the window, and
    // the server then leaves the selection without an owner.
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
    if (m_display)
      XCloseDisplay(m_display);
  }

  int Requests() const { return m_requests; }

private:
  void Serve() {
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    while (!m_stop) {
      // Polled rather than blocking in XNextEvent, which would never notice m_stop and would leave
      // the destructor waiting in join.
      if (XPending(m_display) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type != SelectionRequest)
        continue;
      ++m_requests;
      const XSelectionRequestEvent& request = event.xselectionrequest;
      if (m_answer == EAnswer::kNever)
        continue;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // None means refused, and remains so for targets not given, TARGETS among them.
      reply.xselection.property = None;
      // The bytes go out unconverted under either target, so a case must hold bytes that suit the
      // target it expects to be used.
      const bool give = request.target == XA_STRING || (request.target == utf8 && m_answer == EAnswer::kUtf8);
      if (give) {
        // Written before the notification is sent, because the requestor reads the property as
        // soon as that event arrives.
        XChangeProperty(m_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(m_bytes.data()), int(m_bytes.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
      XFlush(m_display);
    }
  }

  Display* m_display = nullptr;
  Window m_window = 0;
  std::string m_bytes;
  EAnswer m_answer;
  // Both atomics are shared between the test's thread and the serving one.
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

TEST_F(CPresenterClipboardTest, CopiedTextIsOfferedAsUtf8StringAndTextAndUnknownTargetsAreRefused) {
  SetClipboardText("caf\xC3\xA9 \xE2\x82\xAC 5");
  // No pump comes between: text set on the presenter's own thread is claimed within the call,
  // unlike text from a worker.
  EXPECT_NE(XGetSelectionOwner(m_display, m_clipboard), Window(None));

  const SConverted utf8 = Convert("UTF8_STRING");
  EXPECT_EQ(utf8.type, AtomOf("UTF8_STRING"));
  EXPECT_EQ(utf8.bytes, "caf\xC3\xA9 \xE2\x82\xAC 5");
  // Latin-1 where it can show the characters, '?' where it cannot.
  const SConverted latin = Convert("STRING");
  EXPECT_EQ(latin.type, Atom(XA_STRING));
  EXPECT_EQ(latin.bytes, "caf\xE9 ? 5");
  // TEXT: as UTF8_STRING when Latin-1 cannot show it all.
  const SConverted text = Convert("TEXT");
  EXPECT_EQ(text.type, AtomOf("UTF8_STRING"));
  EXPECT_EQ(text.bytes, utf8.bytes);
  const SConverted targets = Convert("TARGETS");
  EXPECT_EQ(targets.type, Atom(XA_ATOM));
  for (const char* name : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
    EXPECT_NE(std::find(targets.atoms.begin(), targets.atoms.end(), AtomOf(name)), targets.atoms.end()) << name;
  EXPECT_TRUE(Convert("image/png").refused);
  EXPECT_TRUE(Convert("MULTIPLE").refused);

  // Text Latin-1 shows whole goes as STRING for TEXT; invalid UTF-8 the
  // window system holds goes out with replacement characters.
  SetClipboardText("na\xC3\xAFve");
  const SConverted plain = Convert("TEXT");
  EXPECT_EQ(plain.type, Atom(XA_STRING));
  EXPECT_EQ(plain.bytes, "na\xEFve");
  // The literal is split because "\xFFb" would be read as one hex escape. The lone FF byte becomes
  // U+FFFD, which is EF BF BD.
  SetClipboardText("a\xFF" "b");
  EXPECT_EQ(Convert("UTF8_STRING").bytes, "a\xEF\xBF\xBD" "b");
}

TEST_F(CPresenterClipboardTest, ControlCInAnEditBoxReachesTheOtherProgram) {
  const HWND edit = CreateControl(WC_EDIT, "Spectrum \xC3\xA9", ES_AUTOHSCROLL, RECT{20, 20, 200, 44}, 3, WS_EX_CLIENTEDGE);
  ShowParent();
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
  // X delivers keys to its own focus window, so this is needed besides SetFocus; the window must
  // be viewable, hence ShowParent first.
  XSetInputFocus(m_display, XOf(m_parent), RevertToParent, CurrentTime);
  TypeXControlKey(m_display, XK_c);
  // Asking while nobody owns the selection would be refused by the server at once, so the claim is
  // awaited first.
  ASSERT_TRUE(PumpUntil([&] { return XGetSelectionOwner(m_display, m_clipboard) != None; }));
  EXPECT_EQ(Convert("UTF8_STRING").bytes, "Spectrum \xC3\xA9");
}

TEST_F(CPresenterClipboardTest, TextSetOnAnotherThreadIsOfferedAtThePresentersNextPump) {
  std::thread([] { SetClipboardText("from a worker"); }).join();
  ASSERT_TRUE(PumpUntil([&] { return XGetSelectionOwner(m_display, m_clipboard) != None; }));
  EXPECT_EQ(Convert("UTF8_STRING").bytes, "from a worker");
}

struct SPasteCase {
  const char* name;
  std::string offered;
  COtherOwner::EAnswer answer;
  std::string pasted;
};

TEST_F(CPresenterClipboardTest, TextTheOtherProgramHoldsIsPastedCheckedAndBounded) {
  // In the invalid case FF, the cut-off C3 and each of the three bytes of the surrogate ED A0 80
  // become one replacement, five in all. The explicit length 7 keeps the zero byte in the offer;
  // it is dropped from the paste, while the percent signs pass unchanged. One byte over 1 MiB
  // pastes nothing rather than a cut text.
  const SPasteCase cases[] = {
      {"UTF-8", "Hello \xC3\xA9 \xE2\x82\xAC", COtherOwner::EAnswer::kUtf8, "Hello \xC3\xA9 \xE2\x82\xAC"},
      {"Latin-1 only", "caf\xE9", COtherOwner::EAnswer::kStringOnly, "caf\xC3\xA9"},
      {"invalid UTF-8", "a\xFF\xC3" "b\xED\xA0\x80", COtherOwner::EAnswer::kUtf8,
       "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"zero bytes", std::string("a\0b%s%n", 7), COtherOwner::EAnswer::kUtf8, "ab%s%n"},
      {"over the bound", std::string((1 << 20) + 1, 'x'), COtherOwner::EAnswer::kUtf8, ""},
  };
  for (const SPasteCase& c : cases) {
    COtherOwner other(m_server->Display(), c.offered, c.answer);
    EXPECT_EQ(ClipboardText(), c.pasted) << c.name;
    // Shows that the owner was really asked; otherwise the empty result over the bound could come
    // from no request at all.
    EXPECT_GT(other.Requests(), 0) << c.name;
  }
}

TEST_F(CPresenterClipboardTest, AnOwnerThatNeverAnswersCostsABoundedWaitAndPastesNothing) {
  SetClipboardText("ours");
  COtherOwner other(m_server->Display(), "never sent", COtherOwner::EAnswer::kNever);
  const auto start = std::chrono::steady_clock::now();
  // Filled beforehand so that the empty string below proves the call wrote to the buffer.
  char buffer[64] = "untouched";
  EXPECT_EQ(GetClipboardText(buffer, int(sizeof(buffer))), 0);
  EXPECT_STREQ(buffer, "");
  // (A loose bound: the wait is the presenter's option, 300 ms.)
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // After silence on the first target no second one is tried, so the wait is paid once.
  EXPECT_EQ(other.Requests(), 1);
}

TEST_F(CPresenterClipboardTest, PastingIntoAnEditBoxTakesTheOtherProgramsTextAndCopyingTakesTheClipboardBack) {
  const HWND edit = CreateControl(WC_EDIT, "", ES_AUTOHSCROLL, RECT{20, 20, 200, 44}, 3, WS_EX_CLIENTEDGE);
  SetClipboardText("ours");
  {
    COtherOwner other(m_server->Display(), "theirs \xC3\xA9", COtherOwner::EAnswer::kUtf8);
    SendMessage(edit, WM_PASTE, 0, 0);
    char text[64] = {};
    GetWindowText(edit, text, int(sizeof(text)));
    EXPECT_STREQ(text, "theirs \xC3\xA9");
  }
  // The other program is gone (and its selection with it): the window
  // system's own text holds again; a copy here takes the clipboard back.
  EXPECT_EQ(ClipboardText(), "ours");
  // Selects the first six characters, "theirs", leaving out the space and the accented letter.
  SendMessage(edit, EM_SETSEL, 0, 6);
  SendMessage(edit, WM_COPY, 0, 0);
  EXPECT_EQ(Convert("UTF8_STRING").bytes, "theirs");
}

TEST(ClipboardWithoutPresenterTest, StaysWithinTheProcess) {
  SetClipboardText("kept here");
  char buffer[16] = {};
  // The count leaves out the terminator: nine characters, though the buffer has room for sixteen.
  EXPECT_EQ(GetClipboardText(buffer, int(sizeof(buffer))), 9);
  EXPECT_STREQ(buffer, "kept here");
  EXPECT_EQ(GetClipboardTextLength(), 9);
}

} // namespace
} // namespace Orrin::Platform::Testing
