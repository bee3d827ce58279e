type TColor = (Red, Green, Blue);
var d: array of array of Integer; c: array[TColor] of String; e: TColor; i, j: Integer;
begin
  SetLength(d, 4);
  for i := 0 to High(d) do begin SetLength(d[i], i + 1); for j := 0 to High(d[i]) do d[i][j] := i * j; end;
  for e := Red to Blue do c[e] := IntToStr(Ord(e));
  case d[3][2] of 0..5: Log('small'); 6: Log('six'); else Log('big'); end;
  Log(Format('%d %s %5.2f', [Length(d), c[Blue], 3.14159]));
end.