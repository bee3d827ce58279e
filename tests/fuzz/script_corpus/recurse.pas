function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
procedure Deep(n: Integer; var acc: String);
begin
  if n > 0 then begin acc := acc + Chr(65 + n mod 26); Deep(n - 1, acc); end;
end;
var s: String;
begin
  Deep(40, s);
  Log(s + IntToStr(Fib(12)));
end.