program Demo;
{$MODE Something} { a comment }
(* another
   comment *)
const
  Max = 10; // line comment
  Name = 'n' + 'm';
  Half = Max div 2;
  Big = $10 * 2;
  Ch = #65;
VAR Total: INTEGER;
BEGIN
  total := MAX + half + big;
  LOG(IntToStr(TOTAL) + name + ch);
END.