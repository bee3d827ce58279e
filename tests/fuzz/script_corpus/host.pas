var x, y, z: Single; a: Integer; s: String; b: Byte;
procedure Run;
begin
  CameraGetPosition(x, y, z);
  CameraSetPosition(x + 1, y * 2, z / 3);
  if InputGetAction('fire', a) then Log(IntToStr(a));
  s := GUIGetText('w', 'c'); SetNames(s, b);
  Log(s + IntToStr(b) + IntToStr(MeshInfoGetIndex('ab')));
  try a := MeshInfoGetIndex('bad'); except Log('bad'); end;
end;
begin
  Run;
end.