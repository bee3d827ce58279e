var i: Integer; b: Byte; w: Word; c: Cardinal; s: ShortInt; l: Int64;
begin
  i := 2147483647; i := i + 1; Log(IntToStr(i));
  b := 255; b := b + 1; Log(IntToStr(b));
  w := 0; w := w - 1; Log(IntToStr(w));
  c := 0; c := c - 1; Log(IntToStr(c));
  s := 127; Inc(s); Log(IntToStr(s));
  l := 2147483647; l := l + 1; Log(IntToStr(l));
  l := $7FFFFFFFFFFFFFFF; Log(IntToStr(l));
end.