// The program: the application, the main window, the log window, and the message loop.
#include "game/Main.h"
#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "platform/app/app.h"
#include "platform/audio/audio.h"
#include "platform/font/font.h"

int main() {
  // The sound device opens and the font list loads while the window and its GL driver come up;
  // the engine's sound component and GUI font take them from there.
  audio::PrepareContext();
  font::Prepare();
  app::Application& application = app::App();
  if (!application.Initialize()) return 1;
  application.Title = ".T.A.R.N.";
  MainForm = new TMainForm(&application);
  application.MainForm = MainForm;
  Vessa3DLogForm = new TVessa3DLogForm(&application);
  int code = application.Run();
  // The windows go, and with them the kit components they own (the screen releases the device).
  // The main window frees the game first; the engine goes last, after its screen.
  Vessa3DLogForm = nullptr; // what is logged from here on goes to standard error only
  MainForm = nullptr;
  application.Finalize();
  delete Engine;
  return code;
}
