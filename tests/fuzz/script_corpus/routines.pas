
function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;

function Twice(x: Integer): Integer;
begin
  Twice := x * 2;
end;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;

procedure Append(const s: String; var t: String);
begin
  t := t + s;
end;

function Fact(n: Integer): Int64;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

function Early(x: Integer): String;
begin
  Result := 'low';
  if x < 5 then exit;
  Result := 'high';
end;

var x, y: Integer; s: String;
begin
  x := 1; y := 2; Swap(x, y);
  Log(IntToStr(Add(x, y)) + IntToStr(Twice(4)) + IntToStr(x) + IntToStr(y));
  s := 'a'; Append('b', s); Append('c', s); Log(s);
  Log(IntToStr(Fact(20)));
  Log(Early(1) + Early(9));
end.