{ A level script that exercises the script API: it moves the camera and a dummy, binds a key,
  builds a small GUI and counts frames until RUN stops it. }
program Demo;

const
  Frames = 5;

var
  Count: Integer;
  Spot: Integer;

procedure Report(const What: String; x, y, z: Single);
begin
  Log(Format('%s at %.2f %.2f %.2f', [What, x, y, z]));
end;

function RUN(DeltaTime: Single): Integer;
var
  x, y, z: Single;
begin
  Inc(Count);
  CameraGetPosition(x, y, z);
  CameraSetPosition(x, y, z + DeltaTime * 60);
  if Count = Frames then
  begin
    CameraGetPosition(x, y, z);
    Report('Camera', x, y, z);
    Log('Done after ' + IntToStr(Count) + ' frames');
    Result := 0;
  end
  else
    Result := 1;
end;

var
  fov: Single;
  axis: Integer;
begin
  Log('Demo starts');
  CameraSetPosition(0, 10, -100);
  CameraGetFOV(fov);
  Log('Field of view: ' + FloatToStr(fov));
  InputBind('Fire', InputMakeKey(Ord('F')));
  if not InputGetAction('Jump', axis) then
    Log('Jump is not bound');
  Spot := DummyGetIndex('Spot');
  if Spot = -1 then
    Log('No dummy named Spot');
  GUIAddWindow('Hud', 'hud.png', 0, 0, 100, 10, False);
  GUIAddButton('Hud', 'Quit', 'button.png', 90, 0, 10, 10);
  GUIAddButton('Menu', 'Quit', 'button.png', 90, 0, 10, 10);
  if GUIGetStatus('Hud', 'Quit') = 0 then
    Log('Quit not clicked');
end.
