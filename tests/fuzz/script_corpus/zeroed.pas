var i: Integer; s: String; b: Boolean; r: Double; a: array[0..2] of Integer;
function F: Integer; begin end;
function G: String; begin end;
begin
  if (i = 0) and (s = '') and not b and (r = 0) and (a[2] = 0) and (F = 0) and (G = '') then Log('zero');
end.