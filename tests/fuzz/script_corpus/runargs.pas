type TP = record x, y: Integer; n: String; end;
var g: array[0..9] of TP; k: Integer;
function RUN(n: Integer; s: String): Integer;
var i: Integer;
begin
  for i := 0 to 9 do begin g[i].x := n * i; g[i].n := s + IntToStr(i); end;
  k := k + 1;
  Result := g[9].x + k;
end;
begin
  k := 0;
end.