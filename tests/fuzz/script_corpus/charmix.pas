var c: Char; s: String;
begin
  c := 'x'; s := c; s := s + c + 'y'; s := 'a' + c;
  Log(s + IntToStr(Ord(c)));
  if c = 'x' then Log('x');
  if s > c then Log('gt');
end.