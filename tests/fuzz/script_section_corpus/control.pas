var i, n: Integer; s: String;
begin
  n := 0; for i := 1 to 10 do begin if i = 3 then continue; if i = 6 then break; n := n + i; end; Log(IntToStr(n));
  s := ''; for i := 3 downto 1 do s := s + IntToStr(i); Log(s);
  s := ''; for i := 1 to 0 do s := s + 'x'; Log('[' + s + ']');
  i := 0; while i < 5 do begin Inc(i, 2); end; Log(IntToStr(i));
  i := 0; repeat Inc(i); if i = 2 then continue; until i >= 4; Log(IntToStr(i));
  i := 10; repeat Dec(i); if i < 7 then break; until False; Log(IntToStr(i));
  for i := 0 to 6 do
    case i of
      0: Log('zero');
      1, 2: Log('small');
      3..4: begin Log('mid'); end;
    else
      Log('big');
    end;
  if (i > 1) and not (i > 10) then Log('yes') else Log('no');
end.