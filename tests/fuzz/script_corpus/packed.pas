type
  TE = (E0, E1, E2);
  TR = record n: Integer; f: array[0..2] of Single; b: array of Byte; end;
var
  v: array[0..2] of Single; bs: array of Byte; w: array[-3..3] of Word;
  e: array of TE; c: array[1..4] of Char; ok: array of Boolean; r: TR;
  m: array of array of Int64; d: array of Double; ax: array[0..2] of Integer; s: String;
  i: Integer;

procedure Twice(var x, y: Word);
begin
  x := x * 2; y := y + 1;
end;

function Sum(const a: array of Double): Double;
var k: Integer;
begin
  for k := 0 to High(a) do Result := Result + a[k];
end;

function RUN(DeltaTime: Single): Integer;
begin
  CameraGetPosition(v[0], v[1], r.f[2]);
  SetLength(bs, 2); SetLength(r.b, 3);
  s := 'x';
  SetNames(s, bs[1]);
  SetNames(s, r.b[2]);
  Twice(w[-3], w[3]); Twice(w[0], w[0]);
  SetLength(e, 3); e[1] := E2; Inc(e[1]); Dec(e[0]);
  c[1] := 'a'; c[4] := Chr(Ord(c[1]) + 1);
  SetLength(ok, 5); ok[4] := v[0] > 1;
  SetLength(m, 2); SetLength(m[1], 3); m[1, 2] := $7FFFFFFFFFFFFFFF; Inc(m[1][2]);
  SetLength(d, 3); d[2] := DeltaTime; d[0] := Sum(d);
  for i := 0 to 2 do
    if InputGetAction(c[1] + c[4], ax[i]) then bs[0] := bs[0] + 1;
  Log(FloatToStr(v[0] + r.f[2]) + IntToStr(bs[1]) + IntToStr(w[0]) + c[4] + IntToStr(m[1, 2]));
  Result := Ord(ok[4]) + Ord(e[1]);
end;

begin
  SetLength(d, 1);
  d[0] := 1.5;
end.
