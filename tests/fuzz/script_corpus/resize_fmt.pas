var d: array of String; s: String;
function F: Integer;
begin
  SetLength(d, 0); SetLength(d, 5000);
  Result := 1;
end;
begin
  SetLength(d, 1); d[0] := 'abcdefghijklmnopqrstuvwxyz %d abcdefghijklmnopqrstuvwxyz %d';
  s := Format(d[0], [F, F]);
end.
