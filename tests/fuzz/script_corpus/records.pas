type
  TColor = (Red, Green, Blue);
  TPoint = record x, y: Integer; name: String; end;
  TShape = record p: array[0..1] of TPoint; c: TColor; end;
var p, q: TPoint; s: TShape; c: TColor;

procedure Move(var pt: TPoint; dx: Integer);
begin
  pt.x := pt.x + dx;
end;

begin
  p.x := 1; p.y := 2; p.name := 'p'; q := p; q.x := 5;
  Move(p, 10);
  Log(IntToStr(p.x) + ' ' + IntToStr(q.x) + ' ' + q.name);
  s.p[1].y := 7; s.c := Blue; Move(s.p[1], 3);
  Log(IntToStr(s.p[1].y) + IntToStr(s.p[1].x) + IntToStr(Ord(s.c)));
  c := Green;
  case c of Red: Log('r'); Green: Log('g'); end;
  if c < Blue then Log('before blue');
  Log(IntToStr(Ord(High(TColor))));
end.