/*
 * Drives the log form and the global logging procedures and checks what they leave behind: text on
 * standard error, memo lines, the label, and the view's scroll position. The fixture gives each
 * test a new form and counts its change notifications, passing them on to the form's own handler.
 * Mouse, wheel, resize and close input is sent as messages through Dispatch. Code that logs runs
 * between CaptureStderr and GetCapturedStderr, which share one capture object, so a capture has to
 * be collected before the next one starts. The critical level is run in child processes that
 * answer through their exit code.
 */
#include "engine/Vessa3DLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "platform/app/log_sink.h"
#include "platform/app/msgbox.h"

namespace {

// Standard error into a temporary file; unlike gtest's capturer it also works inside a death
// test's child.
class StderrTo {
public:
  StderrTo() : file_(std::tmpfile()) {
    // Text still buffered has to leave through the old descriptor, or it would turn up in the
    // capture.
    std::fflush(stderr);
    // The duplicate keeps the original standard error reachable while descriptor 2 points at the
    // temporary file.
    saved_ = dup(2);
    dup2(fileno(file_), 2);
  }
  // Restores standard error even when nobody asked for the text.
  ~StderrTo() { Text(); }
  // The first call ends the capture and stores the text; later calls find saved_ at -1 and return
  // the stored copy, so the destructor can call it again without closing anything twice.
  std::string Text() {
    if (saved_ >= 0) {
      // Flushed before the switch back, so the last buffered output still lands in the file.
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
      // The duplicated descriptor shares its offset with file_, which therefore stands at the end
      // of what was written.
      std::rewind(file_);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
      std::fclose(file_);
    }
    return text_;
  }

private:
  std::FILE* file_;
  // -1 once standard error has been put back and file_ closed.
  int saved_ = -1;
  std::string text_;
};

std::unique_ptr<StderrTo> capture;
void CaptureStderr() {
  // The new object is built before the old one is destroyed. With a capture still running, the old
  // destructor would point descriptor 2 back at the original and the new capture would stay empty.
  capture = std::make_unique<StderrTo>();
}
// Needs a running capture: the pointer is used without a check and is null after the reset.
std::string GetCapturedStderr() {
  std::string t = capture->Text();
  capture.reset();
  return t;
}

// A fresh, hidden log form (no display: the view only lays out, it never draws).
struct LogForm : testing::Test {
  TVessa3DLogForm* Form = new TVessa3DLogForm(nullptr);
  int Changes = 0;
  void SetUp() override {
    // The form's own handler is copied first, because the assignment below replaces it; the
    // wrapper counts and then lets it run.
    auto redraw = Form->OnChange;
    Form->OnChange = [this, redraw] {
      ++Changes;
      redraw();
    };
  }
  void TearDown() override { delete Form; }

  // A press and a release of button 1 at the same point, in client coordinates as GetLayout gives
  // them.
  void Click(int x, int y) {
    app::Message down;
    down.Type = app::MsgType::MouseDown;
    down.Button = 1;
    down.X = x;
    down.Y = y;
    Form->Dispatch(down);
    app::Message up = down;
    up.Type = app::MsgType::MouseUp;
    Form->Dispatch(up);
  }
  // Positive steps go back towards the start of the text, negative ones towards its end; with
  // ssShift the movement is sideways.
  void Wheel(int steps, app::ShiftState shift = 0) {
    app::Message m;
    m.Type = app::MsgType::MouseWheel;
    m.Wheel = steps;
    m.Shift = shift;
    Form->Dispatch(m);
  }
};

// What the platform and the kit report is logged here, their failures as errors.
TEST_F(LogForm, FailuresBelowTheEngineAreLoggedAsErrors) {
  // The reports reach the memo through the global pointer, so it has to point at this test's form.
  Vessa3DLogForm = Form;
  CaptureStderr();
  app::LogFailure("3D device: no window");
  app::LogNotice("no audio device: sound is silent");
  // Called for its effect: it puts standard error back, and the text is dropped.
  GetCapturedStderr();
  // TearDown deletes Form, so the global must not keep pointing at it.
  Vessa3DLogForm = nullptr;
  const std::vector<std::string> want = {"ERROR> 3D device: no window",
                                         "LOG> no audio device: sound is silent"};
  EXPECT_EQ(Form->Memo1, want);
}

TEST_F(LogForm, StartsHiddenAndEmptyWithItsDesignCaption) {
  EXPECT_EQ(Form->Caption, "Vessa3D Log");
  EXPECT_FALSE(Form->Visible());
  EXPECT_TRUE(Form->Memo1.empty()); // the design text "Memo1" is removed at creation
  EXPECT_EQ(Form->Label1, "Label1");
  EXPECT_FALSE(Form->DebugEnabled);
}

TEST_F(LogForm, WritingLevelsPrefixTheLineAndEchoItToStderr) {
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*Level)(TVessa3DLogForm&, const std::string&);
    const char* Line;
  };
  const Case cases[] = {
      {[](TVessa3DLogForm& f, const std::string& s) { f.Log(s); }, "LOG> Map loaded"},
      {[](TVessa3DLogForm& f, const std::string& s) { f.Error(s); }, "ERROR> Map loaded"},
      {[](TVessa3DLogForm& f, const std::string& s) { f.Debug(s); }, "DEBUG> Map loaded"},
  };
  Form->DebugEnabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // Changes runs on across the cases, so the check below is for one more notification, not for a
    // total.
    int before = Changes;
    CaptureStderr();
    c.Level(*Form, "Map loaded");
    EXPECT_EQ(GetCapturedStderr(), std::string(c.Line) + "\n");
    ASSERT_FALSE(Form->Memo1.empty());
    EXPECT_EQ(Form->Memo1.back(), c.Line);
    EXPECT_EQ(Form->Label1, std::string("Last log: ") + c.Line);
    EXPECT_EQ(Changes, before + 1);
  }
  EXPECT_EQ(Form->Memo1.size(), 3u);
}

TEST_F(LogForm, FirstLineReplacesTheDesignCaption) {
  CaptureStderr();
  // AddLine takes the text as it is, without a level prefix.
  Form->AddLine("plain");
  EXPECT_EQ(GetCapturedStderr(), "plain\n");
  EXPECT_EQ(Form->Label1, "Last log: plain");
  EXPECT_EQ(Form->Memo1, std::vector<std::string>{"plain"});
}

TEST_F(LogForm, DebugOffChangesNothing) {
  CaptureStderr();
  Form->Log("first");
  GetCapturedStderr();
  std::vector<std::string> memo = Form->Memo1;
  std::string label = Form->Label1;
  int changes = Changes;
  CaptureStderr();
  Form->Debug("hidden detail");
  LogDebug("no form either way");
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(Form->Memo1, memo);
  EXPECT_EQ(Form->Label1, label);
  EXPECT_EQ(Changes, changes);
}

// A line a frame, or a big one a frame, keeps the memo bounded: the newest lines stay, in
// order, and standard error still gets every line.
TEST_F(LogForm, MemoKeepsTheLastLinesWithinItsLimits) {
  CaptureStderr();
  // Five times the limit forces the memo to drop old lines several times over.
  for (size_t k = 0; k < 5 * TVessa3DLogForm::MaxLines; ++k) Form->AddLine(std::to_string(k));
  std::string err = GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'),
            5 * std::ptrdiff_t(TVessa3DLogForm::MaxLines));
  ASSERT_GE(Form->Memo1.size(), TVessa3DLogForm::MaxLines);
  EXPECT_LE(Form->Memo1.size(), 2 * TVessa3DLogForm::MaxLines);
  EXPECT_EQ(Form->Memo1.back(), std::to_string(5 * TVessa3DLogForm::MaxLines - 1));
  // Each line is its own number, so first number plus line count must reach the total. With a
  // limit of 100, a memo starting at 350 would hold 150 lines: 350 + 150 = 500.
  EXPECT_EQ(std::stoul(Form->Memo1.front()) + Form->Memo1.size(), 5 * TVessa3DLogForm::MaxLines);

  std::string big(1 << 20, 'x');
  CaptureStderr();
  for (int k = 0; k < 40; ++k) Form->AddLine(big + std::to_string(k));
  GetCapturedStderr();
  size_t bytes = 0;
  for (const auto& l : Form->Memo1) bytes += l.size();
  // The size may overshoot twice the limit by one line, here about 1 MiB; the 40 lines together
  // come to about 40 MiB.
  EXPECT_LE(bytes, 2 * TVessa3DLogForm::MaxBytes + big.size());
  EXPECT_EQ(Form->Memo1.back(), big + "39");
  // One line beyond the limit on its own is still shown.
  CaptureStderr();
  Form->AddLine(std::string(3 * TVessa3DLogForm::MaxBytes, 'y'));
  GetCapturedStderr();
  EXPECT_EQ(Form->Memo1.back().size(), 3 * TVessa3DLogForm::MaxBytes);
}

TEST_F(LogForm, ClearEmptiesTheMemoOnly) {
  CaptureStderr();
  Form->Log("a");
  GetCapturedStderr();
  Form->Clear();
  EXPECT_TRUE(Form->Memo1.empty());
  EXPECT_EQ(Form->Label1, "Last log: LOG> a");
  Form->DebugEnabled = true;
  // FormCreate puts the debug switch back to off.
  Form->FormCreate();
  EXPECT_FALSE(Form->DebugEnabled);
}

// Termination cannot be undone in this process, so the critical level runs in a child.
TEST(LogCriticalDeathTest, ShowsTheBoxRequestsTerminationAndKeepsTheMemo) {
  // The exit code is 0 when every condition held and 1 otherwise. _Exit ends the child at once,
  // without running exit handlers or static destructors.
  EXPECT_EXIT(
      {
        TVessa3DLogForm form(nullptr);
        CaptureStderr();
        form.Log("before");
        GetCapturedStderr();
        std::vector<app::MessageBoxRequest> boxes;
        app::SetMessageBoxSink([&](const app::MessageBoxRequest& r) {
          // Recording the request and answering Ok keeps the call from waiting for a click.
          boxes.push_back(r);
          return app::MsgResult::Ok;
        });
        CaptureStderr();
        form.Critical("Map is broken");
        std::string err = GetCapturedStderr();
        bool ok = boxes.size() == 1 && boxes[0].Text == "Critical error: Map is broken" &&
                  boxes[0].Kind == app::MsgKind::Error && boxes[0].Buttons == app::MsgButtons::Ok &&
                  app::App().Terminated() &&
                  form.Memo1 == std::vector<std::string>{"LOG> before"} &&
                  form.Label1 == "Last log: LOG> before" && err == "CRITICAL> Map is broken\n";
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LogCriticalDeathTest, WithoutAFormStillTerminates) {
  EXPECT_EXIT(
      {
        TVessa3DLogForm* saved = Vessa3DLogForm;
        Vessa3DLogForm = nullptr;
        CaptureStderr();
        LogCritical("early");
        std::string err = GetCapturedStderr();
        Vessa3DLogForm = saved;
        std::_Exit(app::App().Terminated() && err == "CRITICAL> early\n" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(LogForm, GlobalProceduresWriteToTheForm) {
  TVessa3DLogForm* saved = Vessa3DLogForm;
  Vessa3DLogForm = Form;
  // Without this the third line would be dropped, as Debug is off in a new form.
  Form->DebugEnabled = true;
  CaptureStderr();
  Log("one");
  LogError("two");
  LogDebug("three");
  GetCapturedStderr();
  Vessa3DLogForm = saved;
  EXPECT_EQ(Form->Memo1, (std::vector<std::string>{"LOG> one", "ERROR> two", "DEBUG> three"}));

  // With no form the procedures still write the prefixed line to standard error.
  Vessa3DLogForm = nullptr;
  CaptureStderr();
  Log("stderr only");
  LogError("also");
  EXPECT_EQ(GetCapturedStderr(), "LOG> stderr only\nERROR> also\n");
  Vessa3DLogForm = saved;
}

TEST_F(LogForm, ClosingAndShowingAgainKeepsEveryLine) {
  Form->Show();
  EXPECT_TRUE(Form->Visible());
  CaptureStderr();
  Form->Log("shown");
  GetCapturedStderr();

  // The Close button, clicked through the view.
  app::TextWindow::Layout l = Form->GetLayout();
  // The centre of the button: by the design sizes 458 + 37 = 495 across and 343 + 12 = 355 down.
  Click(l.Button.X + l.Button.W / 2, l.Button.Y + l.Button.H / 2);
  EXPECT_FALSE(Form->Visible());
  CaptureStderr();
  Form->Log("while hidden");
  GetCapturedStderr();
  Form->Show();
  EXPECT_EQ(Form->Memo1, (std::vector<std::string>{"LOG> shown", "LOG> while hidden"}));

  // The close box hides it too.
  app::Message close;
  // Close hides the form without destroying it, so it can be shown again with its lines.
  close.Type = app::MsgType::Close;
  Form->Dispatch(close);
  EXPECT_FALSE(Form->Visible());
  Form->Show();
  EXPECT_EQ(Form->Memo1.size(), 2u);

  // A click beside the button does nothing.
  Click(l.Button.X - 5, l.Button.Y + 5);
  EXPECT_TRUE(Form->Visible());
}

TEST_F(LogForm, LayoutFollowsTheDesign) {
  app::TextWindow::Layout l = Form->GetLayout();
  EXPECT_EQ(l.StatusPanel.H, 25);
  EXPECT_EQ(l.ButtonPanel.H, 41);
  // The bottom panel ends at the client height of 376, so it starts at 335.
  EXPECT_EQ(l.ButtonPanel.Y, 376 - 41);
  // The button sits at (458, 8) of the bottom panel, 75 x 25, anchored to the right.
  EXPECT_EQ(l.Button.X, 458);
  EXPECT_EQ(l.Button.Y, 376 - 41 + 8);
  EXPECT_EQ(l.Button.W, 75);
  EXPECT_EQ(l.Button.H, 25);
  EXPECT_EQ(l.Memo.Y, 25);
  EXPECT_EQ(l.Memo.Bottom(), l.ButtonPanel.Y);
  EXPECT_GT(Form->LineHeight(), 8);
  EXPECT_LT(Form->LineHeight(), 20);

  app::Message resize;
  resize.Type = app::MsgType::Resize;
  resize.X = 800;
  resize.Y = 600;
  Form->Dispatch(resize);
  l = Form->GetLayout();
  // The right margin is kept: the button ends at 458 + 75 = 533 in the design and at 789 in a
  // width of 800.
  EXPECT_EQ(l.Button.Right(), 800 - 11);
  EXPECT_EQ(l.Button.Y, 600 - 41 + 8);

  // A window shrunk to nothing lays out without negative sizes.
  resize.X = resize.Y = 0;
  Form->Dispatch(resize);
  l = Form->GetLayout();
  EXPECT_GE(l.TextArea.W, 0);
  EXPECT_GE(l.TextArea.H, 0);
  // At least one line is reported even with no height left.
  EXPECT_GE(Form->VisibleLines(), 1);
}

TEST_F(LogForm, TextAreaKeepsTheLastLinesVisibleAndScrollsBack) {
  CaptureStderr();
  for (int i = 0; i < 100; ++i) Form->Log("line " + std::to_string(i));
  GetCapturedStderr();
  int visible = Form->VisibleLines();
  // The scroll checks need more lines than fit, whatever the font's line height.
  ASSERT_GT(visible, 5);
  ASSERT_LT(visible, 100);
  Form->ScrollLines(0);
  EXPECT_EQ(Form->TopLine(), 100 - visible);
  EXPECT_TRUE(Form->FollowsEnd());

  Wheel(1); // one notch up: three lines back
  EXPECT_EQ(Form->TopLine(), 100 - visible - 3);
  EXPECT_FALSE(Form->FollowsEnd());
  // Ten notches ask for 30 lines, but the end is 3 lines away, so the position is clamped there.
  Wheel(-10); // far down: stops at the end and follows it again
  EXPECT_EQ(Form->TopLine(), 100 - visible);
  EXPECT_TRUE(Form->FollowsEnd());
  Wheel(1000);
  EXPECT_EQ(Form->TopLine(), 0);

  // A new line brings the end back into view, as a memo does.
  CaptureStderr();
  Form->Log("newest");
  GetCapturedStderr();
  Form->ScrollLines(0);
  // 101 lines now: the top moves one further than before.
  EXPECT_EQ(Form->TopLine(), 101 - visible);

  // Clearing leaves nothing to scroll.
  Form->Clear();
  Form->ScrollLines(-5);
  EXPECT_EQ(Form->TopLine(), 0);
}

TEST_F(LogForm, LongLinesScrollSideways) {
  CaptureStderr();
  Form->Log("short");
  GetCapturedStderr();
  Wheel(-1, app::ssShift);
  EXPECT_EQ(Form->LeftPixel(), 0); // nothing to scroll
  CaptureStderr();
  Form->Log(std::string(400, 'x'));
  GetCapturedStderr();
  Wheel(-1, app::ssShift);
  // The long line is wider than the view, so one notch now moves the text.
  EXPECT_GT(Form->LeftPixel(), 0);
  Wheel(1000, app::ssShift);
  EXPECT_EQ(Form->LeftPixel(), 0);
}

} // namespace
