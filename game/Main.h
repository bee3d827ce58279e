#pragma once
// The main window: starts engine, game and intro, runs the frame, loads every map, turns keys
// and mouse moves into ship controls, pause, display-mode changes and developer keys.
#include <cstdint>
#include <memory>
#include <string>

#include "game/TarnGame.h"
#include "kit/DravoTimer.h"
#include "platform/app/app.h"

class TMainForm : public app::Form, public TTARNHost {
public:
  explicit TMainForm(app::Component* owner);
  // Frees the game while the engine and its screen still live; the engine goes after the
  // window (its screen's last event still reaches it).
  ~TMainForm() override;

  TDravoTimer* Timer = nullptr; // owned by the window
  bool ResizeEnabled = false;
  bool IntroActive = false;
  float IntroTime = 0;
  TTARNGame* Game = nullptr; // created once, freed with the window
  float TimeScale = 0;
  std::string DataFolder; // the executable's folder; tests point it elsewhere

  void FormShow();
  void InitEngine();
  void DoFrame();
  void LoadLevel(const std::string& mapName, bool isGameLevel) override;
  void StartIntro();
  void FormKeyDown(uint16_t& key, app::ShiftState shift);
  void FormKeyUp(uint16_t& key, app::ShiftState shift);
  void SetDisplayMode(bool fullScreen, int32_t width, int32_t height) override;
  void FormResize();
  void FormMouseMove(app::ShiftState shift, int x, int y);
  void RenderFrameNow() override;
  void PlaySound(const std::string& name);
  void FormClose();
  void Shutdown();

  float GetTimeScale() const override { return TimeScale; }
  void SetTimeScale(float scale) override { TimeScale = scale; }
  std::string HostCaption() const override { return Caption; }

private:
  // A map change or a close asked for while a map loads waits for that load to end.
  struct PendingLoad {
    std::string MapName;
    bool IsGameLevel = false;
    bool ShowMenu = false;
  };
  std::unique_ptr<PendingLoad> pendingLoad_;
  bool pendingShutdown_ = false;
  void LoadOrDefer(const std::string& mapName, bool isGameLevel, bool showMenu);
  void RunDeferred();
};

extern TMainForm* MainForm;
