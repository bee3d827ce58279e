var n: Integer;
procedure Bump; begin n := n + 1; end;
function Two: Integer; begin Result := 2; end;
begin
  Bump; Bump(); n := n + Two + Two();
  Log(IntToStr(n));
end.