var s, t: String; c: Char;
begin
  s := 'Hello'; t := s; t[1] := 'J';
  Log(s + ' ' + t + ' ' + IntToStr(Length(s)));
  c := s[2]; Log(c + c);
  Log('It''s' + #32 + 'ok' + #$21);
  Log(Copy(s, 2, 3) + '|' + Copy(s, 4, 100) + '|' + Copy(s, 9, 1) + '|' + IntToStr(Pos('ll', s)) + IntToStr(Pos('x', s)));
  t := 'abcdef'; Delete(t, 2, 3); Log(t);
  Insert('XY', t, 2); Log(t);
  Log(UpperCase('abC1') + LowerCase('ABc1') + '[' + Trim('  x y  ') + ']');
  Log(StringOfChar('-', 3) + Chr(65) + IntToStr(Ord('a')));
  s := ''; s := s + 'a'; s := s + s; Log(s);
  SetLength(s, 1); Log(s + IntToStr(Length(s)));
  if 'abc' < 'abd' then Log('less');
  if ('a' = 'a') and ('ab' <> 'a') then Log('eq');
end.