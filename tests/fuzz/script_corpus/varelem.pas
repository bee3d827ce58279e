var d: array of Integer;
procedure Grow(var x: Integer);
begin
  SetLength(d, 1000);
  x := 5;
end;
begin
  SetLength(d, 1);
  Grow(d[0]);
  Log(IntToStr(d[0]) + ' ' + IntToStr(Length(d)));
end.