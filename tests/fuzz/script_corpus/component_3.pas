var Frames: Integer; Total: Single;
function Run(dt: Single): Integer;
begin
  Frames := Frames + 1;
  Total := Total + dt;
  Result := 3 - Frames;
end;
begin
  Log('main');
end.