// SPDX-License-Identifier: GPL-3.0-or-later
// Forms and the application: a form is a top-level window made from its stored description,
// with the events of its life; the application object creates the forms, runs the message
// loop, shows exceptions in an error message box and takes the program down in order.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class TCustomForm : public TWinControl {
 public:
  // A form is hidden until it is shown, and has the button face as background.
  explicit TCustomForm(TComponent* AOwner);

  // Reads the form's stored description, if its class has one, makes the window, still
  // hidden, and then runs OnCreate.
  void AfterConstruction() override;
  // Hides the form (OnHide, if it was shown), then runs OnDestroy, while the whole form and
  // its components still exist.
  void BeforeDestruction() override;

  // Draws on the form at once, straight to its window.
  TCanvas* Canvas() { return &WindowCanvas(); }

  const std::string& Caption() const { return caption_; }
  // The caption is the window's text: the title the window system shows.
  void SetCaption(const std::string& Value) {
    caption_ = Value;
    SetText(Value);
  }
  // Without a frame the client area is the whole window.
  int ClientWidth() const { return Width(); }
  void SetClientWidth(int Value) { SetWidth(Value); }
  int ClientHeight() const { return Height(); }
  void SetClientHeight(int Value) { SetHeight(Value); }

  // Kept as the description sets them: the window is always borderless here, OnCreate always
  // runs after the construction and OnDestroy first in the destruction, and the layout is in
  // pixels of a 96 dots-per-inch screen.
  TBorderStyle BorderStyle = bsNone;
  bool OldCreateOrder = false;
  int PixelsPerInch = 96;
  int TextHeight = 13;

  // Creates the handles, runs OnShow, then displays the window where OnShow put it, and gives
  // the focus to the first control in tab order.
  void Show();
  void Hide();
  // The main form's Close ends the application; any other form is hidden.
  void Close();
  // The form's control that has the keyboard focus, if any.
  TWinControl* ActiveControl();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;

  void Dispatch(TMessage& Message) override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;

 protected:
  void PaintWindow(const TRect& area) override;
  void CMVisibleChanged(TMessage& Message) override;

 private:
  // Runs one of the form's life events inside an exception guard: what it raises is shown in
  // the error message box and the caller goes on.
  void DoEvent(const TNotifyEvent& event);
  void FocusFirstControl();

  std::string caption_;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override;
};

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);

  // Answers the command line (vcl/CommandLine.h), then starts the screen; without a display the
  // program says so in one line and ends with a failure status.
  void Initialize();

  // Stores the new form in `Reference` before its construction begins, so that the form is
  // known by its variable while its description is read and in OnCreate. The first form
  // created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference);

  // Shows the main form and runs the message loop until the application is terminated; then
  // hides the windows and destroys the main form. A request to end the program that came
  // before (os::TerminationRequested) skips the showing and the loop. When the display went
  // away, the process then ends with status 1.
  void Run();
  // Ends the message loop: posts the quit message.
  void Terminate();
  bool Terminated() const { return terminated_; }

  TCustomForm* MainForm() const { return mainForm_; }
  std::string Title;

  // Shows the exception being handled (call it inside a catch) in the error message box.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  // A modal message box that serves the messages other threads send while it is up. A request
  // to end the program answers it; once one has come, the text goes to stderr instead.
  int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);

 private:
  void FormCreated(TCustomForm* form);
  // Exceptions that nothing else takes are shown in the error message box from now on.
  void TakeUnhandledExceptions();

  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

class TScreen : public TComponent {
 public:
  using TComponent::TComponent;
  // The size of the virtual screen: the bounding rectangle of all monitors.
  int DesktopWidth() const;
  int DesktopHeight() const;
};

extern TApplication* Application;
extern TScreen* Screen;

template <class T>
void TApplication::CreateForm(T*& Reference) {
  void* memory = ::operator new(sizeof(T));
  Reference = static_cast<T*>(memory);
  T* form;
  try {
    form = new (memory) T(this);
  } catch (...) {
    ::operator delete(memory);
    Reference = nullptr;
    throw;
  }
  form->AfterConstruction();
  FormCreated(form);
}
