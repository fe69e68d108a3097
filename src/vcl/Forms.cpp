// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/Forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "os/Identity.h"
#include "os/Paths.h"
#include "os/ProfileWriteBatch.h"
#include "os/Resources.h"
#include "os/Screen.h"
#include "vcl/CommandLine.h"
#include "vcl/FormReader.h"
#include "vcl/MessageForm.h"
#include "vcl/TypInfo.h"

namespace {

// Resource names are the class name in capitals: TFMain's description is TFMAIN.
std::string DescriptionName(const std::string& className) {
  std::string name = className;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

const TEnumType BorderStyleType{"TFormBorderStyle", {"bsNone", "bsSingle"}};

std::string ProgramName() {
  const std::string path = ParamStr(0);
  std::string name(os::FileNameOf(path));
  return name.substr(0, name.find('.'));
}

}  // namespace

TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// ---- TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  SetVisible(false);
  SetColor(clBtnFace);
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  const std::string description = DescriptionName(ClassInfo().Name());
  if (os::FindResource(description, os::ResourceType::FormText)) ReadComponentRes(description, this);
  HandleNeeded();
  DoEvent(OnCreate);
}

void TCustomForm::BeforeDestruction() {
  {
    // What the form writes to settings files on its way out, as it hides and in OnDestroy,
    // goes in as one: another copy of the program ending at the same time waits its turn.
    os::ProfileWriteBatch settingsWrites;
    if (Visible()) SetVisible(false);
    DoEvent(OnDestroy);
  }
  TWinControl::BeforeDestruction();
}

void TCustomForm::DoEvent(const TNotifyEvent& event) {
  if (!event) return;
  try {
    event(this);
  } catch (...) {
    if (Application) {
      Application->HandleException(this);
    } else {
      ApplicationHandleException();
    }
  }
}

void TCustomForm::Show() {
  HandleNeeded();
  SetVisible(true);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::Close() {
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

void TCustomForm::CMVisibleChanged(TMessage&) {
  if (!HandleAllocated()) return;
  if (Visible()) {
    DoEvent(OnShow);
    ShowWindow(Handle(), SW_SHOW);
    FocusFirstControl();
  } else {
    ShowWindow(Handle(), SW_HIDE);
    DoEvent(OnHide);
  }
}

void TCustomForm::FocusFirstControl() {
  TWinControl* first = nullptr;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* control = dynamic_cast<TWinControl*>(Controls(i));
    if (!control || !control->CanFocus()) continue;
    if (!first || control->TabOrder < first->TabOrder) first = control;
  }
  if (first) first->SetFocus();
}

TWinControl* TCustomForm::ActiveControl() {
  const HWND focus = GetFocus();
  if (!focus) return nullptr;
  std::vector<TWinControl*> controls;
  AddTabOrderList(controls);
  for (TWinControl* control : controls)
    if (control->HandleAllocated() && control->Handle() == focus) return control;
  return nullptr;
}

void TCustomForm::PaintWindow(const TRect&) { DoEvent(OnPaint); }

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLOSE:
      Close();
      break;
    case CM_DIALOGKEY:
      // Tab and Shift+Tab move the focus through the controls in tab order; Ctrl+Tab and
      // Alt+Tab are not the form's.
      if (Message.WParam == VK_TAB && !KeyboardShiftState().Contains(ssCtrl) &&
          !KeyboardShiftState().Contains(ssAlt)) {
        SelectNext(ActiveControl(), !KeyboardShiftState().Contains(ssShift), true);
        Message.Result = 1;
      }
      break;
    default:
      TWinControl::Dispatch(Message);
  }
}

const TClassInfo& TCustomForm::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TCustomForm, TWinControl>("TCustomForm", [](auto& p) {
    p.Property("BorderStyle", &TCustomForm::BorderStyle, BorderStyleType).Default(bsNone);
    p.Property("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption);
    p.Property("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
    p.Property("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
    p.Property("OldCreateOrder", &TCustomForm::OldCreateOrder).Default(false);
    p.Property("PixelsPerInch", &TCustomForm::PixelsPerInch).Default(96);
    p.Property("TextHeight", &TCustomForm::TextHeight).Default(13);
    p.Property("OnCreate", &TCustomForm::OnCreate);
    p.Property("OnDestroy", &TCustomForm::OnDestroy);
    p.Property("OnHide", &TCustomForm::OnHide);
    p.Property("OnPaint", &TCustomForm::OnPaint);
    p.Property("OnShow", &TCustomForm::OnShow);
  });
  return info;
}

const TClassInfo& TCustomForm::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo& TForm::StaticClassInfo() {
  static const TClassInfo info = DescribeClass<TForm, TCustomForm>("TForm", [](auto&) {});
  return info;
}

const TClassInfo& TForm::ClassInfo() const { return StaticClassInfo(); }

// ---- TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), Title(ProgramName()) {
  // The program's windows show the icon that the application's resources hold under this
  // conventional name.
  os::SetApplicationIcon("MAINICON");
}

void TApplication::TakeUnhandledExceptions() {
  // Not in the constructor: the application is made before main, perhaps before the default
  // handler itself.
  ApplicationHandleException = [this] { HandleException(this); };
}

// An exception that nothing took, such as a fault in a form's description at start-up, ends
// the program with one clear line instead of a bare abort.
[[noreturn]] void ReportFatalException() {
  const char* what = "unknown exception";
  try {
    if (auto current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::exception& error) {
    what = error.what();
    std::fprintf(stderr, "%s: %s\n", Application->Title.c_str(), what);
  } catch (...) {
    std::fprintf(stderr, "%s: %s\n", Application->Title.c_str(), what);
  }
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

void TApplication::Initialize() {
  std::set_terminate(&ReportFatalException);
  TakeUnhandledExceptions();
  // --help and --version answer without a display.
  AnswerCommandLine(Title);
  const std::string failure = os::StartScreen();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), failure.c_str());
    std::exit(EXIT_FAILURE);
  }
  // SIGINT and SIGTERM close the main form like a close request from the window system.
  os::ForwardTerminationSignals();
}

void TApplication::FormCreated(TCustomForm* form) {
  TakeUnhandledExceptions();
  if (!mainForm_) mainForm_ = form;
}

void TApplication::Run() {
  if (!mainForm_) return;
  // A request to end that came while the program started (a message box of the start-up took
  // it as its answer, and the form, not yet the main one, only hid) ends it now, in order.
  if (!os::TerminationRequested()) {
    mainForm_->Show();
    MSG message;
    while (GetMessage(&message, HWND{}, 0, 0)) DispatchMessage(&message);
  }
  terminated_ = true;

  // The windows leave the screen at once; the main form then goes, hiding itself first.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* form = dynamic_cast<TCustomForm*>(Components(i)); form && form->HandleAllocated())
      ShowWindow(form->Handle(), SW_HIDE);
  TCustomForm* form = std::exchange(mainForm_, nullptr);
  form->Free();
  // Ended by the loss of the display: the settings are saved, and the status says it.
  if (const int status = os::TerminationExitStatus()) std::exit(status);
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject*) {
  try {
    throw;
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowException(Exception("An unknown error occurred"));
  }
}

void TApplication::ShowException(const std::exception& E) {
  std::string text = E.what();
  if (!text.empty() && text.back() != '.') text += '.';
  MessageBox(text, Title, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT) {
  if (os::TerminationRequested()) {
    // Nobody is there to answer: the program is ending. The message goes where a log would.
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), Text.c_str());
    return IDOK;
  }
  return ShowMessageForm(Text, Caption);
}

// ---- TScreen

int TScreen::DesktopWidth() const { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }

int TScreen::DesktopHeight() const { return GetSystemMetrics(SM_CYVIRTUALSCREEN); }
