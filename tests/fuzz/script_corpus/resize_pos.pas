var d: array of String;
function F: String;
begin
  SetLength(d, 0); SetLength(d, 5000);
  Result := 'x';
end;
var i: Integer;
begin
  SetLength(d, 1); d[0] := 'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz';
  i := Pos(d[0], F);
end.
