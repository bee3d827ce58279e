var d: array of String; bb: array of Byte;
function F: Integer;
begin
  SetLength(d, 0); SetLength(d, 5000);
  Result := 0;
end;
begin
  SetLength(d, 1); SetLength(bb, 1);
  SetNames(d[0], bb[F]);
end.
