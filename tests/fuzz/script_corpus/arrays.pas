type TArr = array[1..3] of Integer;
var a: TArr; b: TArr; d: array of String; m: array[0..1, 0..2] of Integer; i, j: Integer;

procedure Fill(var x: TArr; v: Integer);
var k: Integer;
begin
  for k := Low(x) to High(x) do x[k] := v * k;
end;

function Sum(x: TArr): Integer;
var k: Integer;
begin
  for k := 1 to 3 do Result := Result + x[k];
end;

begin
  Fill(a, 2); b := a; b[1] := 100;
  Log(IntToStr(a[1]) + ' ' + IntToStr(b[1]) + ' ' + IntToStr(Sum(a)) + ' ' + IntToStr(Length(a)));
  SetLength(d, 2); d[0] := 'x'; d[1] := 'y'; SetLength(d, 3);
  Log(d[0] + d[1] + '[' + d[2] + ']' + IntToStr(Length(d)) + IntToStr(High(d)));
  for i := 0 to 1 do for j := 0 to 2 do m[i, j] := i * 10 + j;
  Log(IntToStr(m[1][2]) + IntToStr(m[0, 1]));
end.