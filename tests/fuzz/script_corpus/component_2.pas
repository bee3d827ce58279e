type TV = record x, y, z: Single; end;
var x, y, z: Single; v: TV; a: Integer; d: Double;
begin
  CameraGetPosition(x, y, z);
  Log(FloatToStr(x) + ' ' + FloatToStr(y) + ' ' + FloatToStr(z));
  CameraGetPosition(v.x, v.y, v.z);
  CameraSetPosition(v.x + 1, 10, v.z * 2);
  a := 5;
  if not InputGetAction('jump', a) then Log('unbound ' + IntToStr(a));
  if InputGetAction('fire', a) then Log('fire ' + IntToStr(a));
end.