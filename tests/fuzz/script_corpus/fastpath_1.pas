
function F(a, b: Integer; x, y: Double): String;
var
  i: Integer;
  r: Double;
begin
  i := a * 31 + b;
  r := x * y - x / 4 + 0.5;
  Result := IntToStr(i mod 7) + ' ' + IntToStr(a - b) + ' ' + FloatToStr(r);
  if (a < b) and (b >= 3) and (a <> 0) then Result := Result + ' lt';
end;
begin
  Log(F(2, 5, 2.0, 3.0));
  Log(F(-9, -20, -1.5, 0.25));
end.
